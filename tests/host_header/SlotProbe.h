/* The contract between the C and the C++ units of the header's checks: C++
 * implements the plug-in's interfaces (and C the host's property object) with
 * every slot answering its own number, and each side calls the other's
 * objects through its own declaration of the tables. A slot answers
 * PROBE_ANSWER(slot) when it got the arguments below, else E_INVALIDARG, so a
 * table whose slots or parameters differ between the languages shows up. */
#ifndef SLOT_PROBE_H
#define SLOT_PROBE_H

#define PROBE_ANSWER(slot) MAKE_HRESULT(SEVERITY_SUCCESS, 0x77, (slot))

#define PROBE_LONG 0x12345678L
#define PROBE_ULONG 0x9ABCDEF0UL
#define PROBE_BYTE 0xA5
#define PROBE_NAME "Astra 19.2E"
#define PROBE_WIDE_NAME L"Astra 19.2E"

#ifdef __cplusplus
extern "C" {
#endif

/* C++ objects, each with a reference count that starts at 0. */
IBDAPlugin* ProbePlugin(void);
IDiseqcControl* ProbeDiseqc(void);
ITuneProperties* ProbeProperties(void);
LONG ProbeReferences(void); /* the sum of their counts */

/* The C++ side's own checks, and its calls into a C object; each returns
 * the number of failures after printing them. */
int CxxChecks(void);
int CxxCallsProperty(ITuneProperty* property);

/* The C side: calls the C++ objects' every slot; the C property object. */
int CCallsProbes(void);
ITuneProperty* CProperty(void);
LONG CPropertyReferences(void);

#ifdef __cplusplus
}
#endif

#endif
