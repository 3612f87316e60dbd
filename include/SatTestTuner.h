/* SatTestTuner.h - the test tuner, for developing a host without a card.
 *
 * SatTestTuner.dll (in x86\ and x64\ of the zip, beside SatTunerPlugin.dll)
 * makes a DirectShow filter that stands in for the card's tuner filter and
 * its driver. The host adds it to its own filter graph under the tuner's
 * name, SATTUNER_FILTER_NAME_W of SatTunerPlugin.h, and the plug-in then
 * finds it and sends it its requests as it does to the card. The filter has
 * one input pin whose IKsPropertySet answers as the card's driver does, and
 * it records every request block it receives. It can be told to refuse
 * blocks, for trying a host's paths where the driver fails a request. It
 * tunes nothing and needs no registration: the host loads the DLL and calls
 * its exports.
 *
 * For C and C++ hosts alike (C89 and later, C++98 and later). The exports
 * are stdcall and carry their plain names: find them with GetProcAddress.
 * docs/HOST.md, "The test tuner", has every result. */
#ifndef SATTESTTUNER_H_INCLUDED
#define SATTESTTUNER_H_INCLUDED

#include <windows.h>
#include <strmif.h>

/* The newest blocks the log keeps; older ones make room. */
#define SATTESTTUNER_LOG_LIMIT 1000

/* "CreateTestTuner": a new test tuner filter in *filter, with one reference.
 * S_OK; E_POINTER when filter is null; E_OUTOFMEMORY, *filter null. */
typedef HRESULT(WINAPI* CreateTestTunerFn)(IBaseFilter** filter);

/* "GetTestTunerLog": the blocks the filter's driver received since it was
 * made or its log cleared, oldest first, one line each, decoded as text:
 *   value request 1
 *   DiSEqC, 4 bytes: E0 10 38 F1: master command, ... | write committed ...
 * A block the driver refused ends with " (refused: 0x80070057)". The text is
 * ASCII, each line ends with "\n", and a NUL ends the whole.
 * *needed (when needed is not null) receives the size the text takes with
 * its NUL. S_OK: the text is in buffer. HRESULT_FROM_WIN32(
 * ERROR_INSUFFICIENT_BUFFER): buffer is null or size is below that; buffer[0]
 * is set to 0 when buffer is not null and size is at least 1. E_POINTER:
 * filter is null. E_INVALIDARG: filter is no test tuner of this DLL, or one
 * already released. E_OUTOFMEMORY. The caller holds a reference to filter. */
typedef HRESULT(WINAPI* GetTestTunerLogFn)(IBaseFilter* filter, char* buffer, ULONG size,
                                           ULONG* needed);

/* "ClearTestTunerLog": forgets the blocks received so far, so that the next
 * GetTestTunerLog gives only what came after. S_OK; E_POINTER; E_INVALIDARG
 * as for GetTestTunerLog. */
typedef HRESULT(WINAPI* ClearTestTunerLogFn)(IBaseFilter* filter);

/* The kinds of block RefuseTestTunerBlocks picks: every valid block, the
 * value request (command 0), a switch request with selectors (command 2),
 * or a DiSEqC message (command 3: the committed switch, every positioner
 * command and goto, raw messages). */
#define SATTESTTUNER_BLOCK_ANY 0
#define SATTESTTUNER_BLOCK_VALUE 1
#define SATTESTTUNER_BLOCK_SWITCH 2
#define SATTESTTUNER_BLOCK_DISEQC 3

/* When a refused block fails. */
#define SATTESTTUNER_REFUSE_BEFORE_BUS 0 /* Get fails, nothing reaches the bus */
#define SATTESTTUNER_REFUSE_AFTER_BUS 1  /* the block reaches the bus, then Get fails */

/* "RefuseTestTunerBlocks": the driver refuses the next count valid blocks
 * of kind (SATTESTTUNER_BLOCK_*): its Get answers failure, a failure code,
 * at the moment when says (SATTESTTUNER_REFUSE_*). Each kind counts apart;
 * a block whose own kind refuses nothing is counted against
 * SATTESTTUNER_BLOCK_ANY. A new call for a kind replaces its earlier one,
 * and a count of 0 ends it. The log marks a refused block with
 * " (refused: 0x80004005)", or " (sent, then refused: 0x80004005)" after
 * the bus. S_OK; E_POINTER: filter is null. E_INVALIDARG: filter as for
 * GetTestTunerLog, kind above 3, when above 1, or failure not a failure
 * code. The caller holds a reference to filter. */
typedef HRESULT(WINAPI* RefuseTestTunerBlocksFn)(IBaseFilter* filter, ULONG kind, ULONG count,
                                                 HRESULT failure, ULONG when);

#endif /* SATTESTTUNER_H_INCLUDED */
