/* SatTunerPlugin.h - what a digital-TV host needs to load and drive the DVB-S
 * tuner plug-in: the two exports, the plug-in's interfaces and class ids, the
 * host's tune-property interfaces the plug-in reads, the request block the
 * plug-in sends to the card's driver, and the host's data-folder library.
 * docs/HOST.md is the guide: what each call does and every result it gives.
 *
 * For C and C++ hosts alike (C89 and later, C++98 and later), beside the
 * platform's headers and in any order with them. As with those headers:
 *  - the GUIDs are declared with DEFINE_GUID; the one unit of the host that
 *    includes <initguid.h> before this header defines them;
 *  - C++ gets the interfaces as abstract classes with __uuidof (so
 *    IID_PPV_ARGS works); C (or C++ with CINTERFACE) gets a vtable struct,
 *    calls through lpVtbl, and with COBJMACROS the IFoo_Method(This, ...)
 *    call macros;
 *  - each interface stands inside __IFoo_INTERFACE_DEFINED__, so a host that
 *    declares one of them itself keeps its own declaration.
 * Names the platform already has are not defined again: the kernel-streaming
 * proxy's class id, which ksproxy.h names CLSID_Proxy, is here
 * CLSID_SatTunerKsProxy.
 *
 * Compatibility: within major version 1 nothing declared here changes. The
 * exports keep their names and ordinals (CreateBDAPlugin @1, GetPluginIDList
 * @2), the class ids and interface ids stay, every interface keeps its slots
 * and their arguments, and every name and number keeps its value. A later 1.x
 * only adds. The names of 1.0 without the SATTUNER_ prefix (SWITCH_COMMITTED,
 * POSITIONER_GOTO, ...) stay as aliases of the prefixed ones; a host that has
 * names of its own like them defines SATTUNER_NO_1_0_NAMES before including
 * this header. */
#ifndef SATTUNERPLUGIN_H_INCLUDED
#define SATTUNERPLUGIN_H_INCLUDED

#include <windows.h>
#include <oaidl.h>
#include <strmif.h>
#include <tuner.h>

#include <stddef.h>

/* ------------------------------------------------------------------------
 * Version of this header, equal to the version resource of the DLL it ships
 * with (docs/HOST.md shows how a host reads the DLL's).
 * ------------------------------------------------------------------------ */

#define SATTUNER_VERSION_MAJOR 1
#define SATTUNER_VERSION_MINOR 2
#define SATTUNER_VERSION_PATCH 0
#define SATTUNER_VERSION_STRING "1.2.0"

/* ------------------------------------------------------------------------
 * Identifiers
 * ------------------------------------------------------------------------ */

/* The plug-in class, the only entry of the module's identifier list. */
DEFINE_GUID(CLSID_SatTunerPlugin, 0xDFC01A9B, 0x5803, 0x4772, 0xA5, 0xFB, 0xD7, 0x29, 0x59, 0x2F,
            0x53, 0xEA);
/* The kernel-streaming proxy filter's class (ksproxy.h's CLSID_Proxy), which
 * CreateBDAPlugin accepts as a second name for the plug-in class. */
DEFINE_GUID(CLSID_SatTunerKsProxy, 0x17CCA71B, 0xECD7, 0x11D0, 0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22,
            0x31, 0x96);

/* The driver's vendor property set; property 0 carries every request. */
DEFINE_GUID(KSPROPSETID_TunerExt, 0xFAA8F3E5, 0x31D4, 0x4E41, 0x88, 0xEF, 0xD9, 0xEB, 0x71, 0x6F,
            0x6E, 0xC9);
/* The host's query set that the plug-in's own IKsPropertySet answers. */
DEFINE_GUID(KSPROPSETID_HostQuery, 0x3C78B8E2, 0x6C4D, 0x11D1, 0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75,
            0x4B, 0x43);
#define SATTUNER_HOSTQUERY_PROPERTY_ID 49UL /* answered with the value 2 */

/* ------------------------------------------------------------------------
 * Names the plug-in and the host share
 * ------------------------------------------------------------------------ */

/* Friendly name under which the card's tuner filter must be in the host's
 * graph (the plug-in finds it by this name alone); also the section of the
 * registration entry. */
#define SATTUNER_FILTER_NAME_A "KRVCard DVBS BDA Tuner/Demod"
#define SATTUNER_FILTER_NAME_W L"KRVCard DVBS BDA Tuner/Demod"

/* Named values the host puts into the tune request's first component. The
 * plug-in asks for each with a VT_BSTR of the wide name and takes a VT_I4. */
#define SATTUNER_PROP_LNB_LOW_FREQUENCY "LNB.LowFrequency"
#define SATTUNER_PROP_LNB_LOW_FREQUENCY_W L"LNB.LowFrequency"
#define SATTUNER_PROP_LNB_HIGH_FREQUENCY "LNB.HighFrequency"
#define SATTUNER_PROP_LNB_HIGH_FREQUENCY_W L"LNB.HighFrequency"
#define SATTUNER_PROP_LNB_SWITCH_TYPE "LNB.SwitchType"
#define SATTUNER_PROP_LNB_SWITCH_TYPE_W L"LNB.SwitchType"
#define SATTUNER_PROP_LNB_INDEX "LNB.Index"
#define SATTUNER_PROP_LNB_INDEX_W L"LNB.Index"
#define SATTUNER_PROP_MOTOR_POSITION "Motor.Positon" /* the host's own spelling */
#define SATTUNER_PROP_MOTOR_POSITION_W L"Motor.Positon"

/* Switch types, for "LNB.SwitchType" and IDiseqcControl::SetSwitch. */
#define SATTUNER_SWITCH_NONE 0UL      /* selector bytes 0 and 2 */
#define SATTUNER_SWITCH_SELECTOR1 1UL /* value as the first selector byte */
#define SATTUNER_SWITCH_SELECTOR2 2UL /* value as the second selector byte */
/* DiSEqC 1.0 committed switch, value = port 0..3; with an uncommitted switch
 * in the user's [Switch] settings, 0..63 (input value / 4, port value % 4),
 * or 0..15 for the uncommitted switch alone. */
#define SATTUNER_SWITCH_COMMITTED 3UL

/* Positioner command numbers for IDiseqcControl::PositionerCommand. */
#define SATTUNER_POSITIONER_RESET 0UL
/* DRIVE_EAST and DRIVE_WEST, param1: 1..128 that many steps; 129..255 drives
 * for 256 - param1 seconds; 0 drives until halted or at a limit. The message
 * carries the byte 256 - param1. */
#define SATTUNER_POSITIONER_DRIVE_EAST 1UL
#define SATTUNER_POSITIONER_DRIVE_WEST 2UL
#define SATTUNER_POSITIONER_HALT 3UL
#define SATTUNER_POSITIONER_LIMITS_OFF 4UL
#define SATTUNER_POSITIONER_EAST_LIMIT 5UL
#define SATTUNER_POSITIONER_COMMAND_76 6UL /* sends command byte 0x76 */
#define SATTUNER_POSITIONER_STORE 7UL      /* param1: position number */
#define SATTUNER_POSITIONER_GOTO 8UL       /* param1: position number */
#define SATTUNER_POSITIONER_GOTO_ANGLE 9UL /* param1, param2: the encoded angle */

/* SetFilterGraph, ReleaseFilterGraph and the responder's Get of property 49
 * answer E_NOTIMPL when they have done their work, as hosts expect. For those
 * three calls only: nonzero when the call did what was asked. hr is read
 * twice. */
#define SATTUNER_SUCCEEDED_OR_NOTIMPL(hr) (SUCCEEDED(hr) || (hr) == E_NOTIMPL)

/* ------------------------------------------------------------------------
 * The request block sent to the driver (property 0 of KSPROPSETID_TunerExt)
 * ------------------------------------------------------------------------ */

/* Values of TunerExtBlock.command. */
#define SATTUNER_TUNEREXT_CMD_VALUE 0UL  /* pass one 32-bit value */
#define SATTUNER_TUNEREXT_CMD_SWITCH 2UL /* select an input by two selector bytes */
#define SATTUNER_TUNEREXT_CMD_DISEQC 3UL /* send the DiSEqC message the block carries */

#define SATTUNER_TUNEREXT_MESSAGE_MAX 151

#pragma pack(push, 1)
typedef struct TunerExtBlock {
    BYTE message[SATTUNER_TUNEREXT_MESSAGE_MAX]; /* DiSEqC bytes, first byte first */
    BYTE messageLength;
    BYTE reserved1[20];
    ULONG command; /* SATTUNER_TUNEREXT_CMD_* */
    BYTE selector1;
    BYTE selector2;
    BYTE reserved2[6];
    LONG value;
} TunerExtBlock;
#pragma pack(pop)

/* The driver reads exactly this layout; a compiler that packs it otherwise
 * stops here. Before C11 and C++11 a negative array size does it. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#define SATTUNER_LAYOUT_CHECK(name, condition) static_assert(condition, "TunerExtBlock " #name)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#define SATTUNER_LAYOUT_CHECK(name, condition) _Static_assert(condition, "TunerExtBlock " #name)
#else
#define SATTUNER_LAYOUT_CHECK(name, condition) \
    typedef char SatTunerLayoutCheck_##name[(condition) ? 1 : -1]
#endif
SATTUNER_LAYOUT_CHECK(size, sizeof(TunerExtBlock) == 188);
SATTUNER_LAYOUT_CHECK(message, offsetof(TunerExtBlock, message) == 0);
SATTUNER_LAYOUT_CHECK(messageLength, offsetof(TunerExtBlock, messageLength) == 151);
SATTUNER_LAYOUT_CHECK(reserved1, offsetof(TunerExtBlock, reserved1) == 152);
SATTUNER_LAYOUT_CHECK(command, offsetof(TunerExtBlock, command) == 172);
SATTUNER_LAYOUT_CHECK(selector1, offsetof(TunerExtBlock, selector1) == 176);
SATTUNER_LAYOUT_CHECK(selector2, offsetof(TunerExtBlock, selector2) == 177);
SATTUNER_LAYOUT_CHECK(reserved2, offsetof(TunerExtBlock, reserved2) == 178);
SATTUNER_LAYOUT_CHECK(value, offsetof(TunerExtBlock, value) == 184);
#undef SATTUNER_LAYOUT_CHECK

/* ------------------------------------------------------------------------
 * Interfaces
 * ------------------------------------------------------------------------ */

/* The guards carry the names of the platform's generated headers, which a
 * host defines to keep a declaration of its own.
 * NOLINTBEGIN(bugprone-reserved-identifier) */
#ifndef __ITuneProperty_FWD_DEFINED__
#define __ITuneProperty_FWD_DEFINED__
typedef interface ITuneProperty ITuneProperty;
#endif

#ifndef __ITuneProperties_FWD_DEFINED__
#define __ITuneProperties_FWD_DEFINED__
typedef interface ITuneProperties ITuneProperties;
#endif

#ifndef __IBDAPlugin_FWD_DEFINED__
#define __IBDAPlugin_FWD_DEFINED__
typedef interface IBDAPlugin IBDAPlugin;
#endif

#ifndef __IDiseqcControl_FWD_DEFINED__
#define __IDiseqcControl_FWD_DEFINED__
typedef interface IDiseqcControl IDiseqcControl;
#endif

/* Formatted by hand: the formatter reads a class head after MIDL_INTERFACE as
 * an expression. */
/* clang-format off */

/* The host's property object, handed out by ITuneProperties::get_Property.
 * Only its tenth slot is called (and Release); slots four to nine are the
 * host's own. It has no interface id: nobody asks for it. */
#ifndef __ITuneProperty_INTERFACE_DEFINED__
#define __ITuneProperty_INTERFACE_DEFINED__

#if defined(__cplusplus) && !defined(CINTERFACE)
interface DECLSPEC_NOVTABLE ITuneProperty : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot9() = 0;
    /* value comes preset to VT_EMPTY; the plug-in takes a VT_I4 and clears it. */
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;
};
#else
typedef struct ITunePropertyVtbl {
    BEGIN_INTERFACE
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITuneProperty* This, REFIID riid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(ITuneProperty* This);
    ULONG(STDMETHODCALLTYPE* Release)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot4)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot5)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot6)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot7)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot8)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot9)(ITuneProperty* This);
    HRESULT(STDMETHODCALLTYPE* get_Value)(ITuneProperty* This, VARIANT* value);
    END_INTERFACE
} ITunePropertyVtbl;

interface ITuneProperty {
    CONST_VTBL ITunePropertyVtbl* lpVtbl;
};

#ifdef COBJMACROS
#define ITuneProperty_QueryInterface(This, riid, object) \
    (This)->lpVtbl->QueryInterface(This, riid, object)
#define ITuneProperty_AddRef(This) (This)->lpVtbl->AddRef(This)
#define ITuneProperty_Release(This) (This)->lpVtbl->Release(This)
#define ITuneProperty_get_Value(This, value) (This)->lpVtbl->get_Value(This, value)
#endif /* COBJMACROS */
#endif

#endif /* __ITuneProperty_INTERFACE_DEFINED__ */

/* Found on the first component of a tune request. Only the ninth slot is
 * called; slots four to eight are the host's own. */
#ifndef __ITuneProperties_INTERFACE_DEFINED__
#define __ITuneProperties_INTERFACE_DEFINED__

DEFINE_GUID(IID_ITuneProperties, 0xA2DFAC6C, 0x70C3, 0x4507, 0xB4, 0x11, 0xEE, 0xDA, 0x98, 0xD3,
            0x0A, 0x38);
#if defined(__cplusplus) && !defined(CINTERFACE)
MIDL_INTERFACE("A2DFAC6C-70C3-4507-B411-EEDA98D30A38")
ITuneProperties : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    /* name: VT_BSTR; the property object goes out with one reference. */
    virtual HRESULT STDMETHODCALLTYPE get_Property(VARIANT name, ITuneProperty** property) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(ITuneProperties, 0xA2DFAC6C, 0x70C3, 0x4507, 0xB4, 0x11, 0xEE, 0xDA, 0x98, 0xD3,
                0x0A, 0x38)
#endif
#else
typedef struct ITunePropertiesVtbl {
    BEGIN_INTERFACE
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(ITuneProperties* This, REFIID riid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(ITuneProperties* This);
    ULONG(STDMETHODCALLTYPE* Release)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot4)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot5)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot6)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot7)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* HostSlot8)(ITuneProperties* This);
    HRESULT(STDMETHODCALLTYPE* get_Property)
    (ITuneProperties* This, VARIANT name, ITuneProperty** property);
    END_INTERFACE
} ITunePropertiesVtbl;

interface ITuneProperties {
    CONST_VTBL ITunePropertiesVtbl* lpVtbl;
};

#ifdef COBJMACROS
#define ITuneProperties_QueryInterface(This, riid, object) \
    (This)->lpVtbl->QueryInterface(This, riid, object)
#define ITuneProperties_AddRef(This) (This)->lpVtbl->AddRef(This)
#define ITuneProperties_Release(This) (This)->lpVtbl->Release(This)
#define ITuneProperties_get_Property(This, name, property) \
    (This)->lpVtbl->get_Property(This, name, property)
#endif /* COBJMACROS */
#endif

#endif /* __ITuneProperties_INTERFACE_DEFINED__ */

/* The host plug-in interface; the object's identity. */
#ifndef __IBDAPlugin_INTERFACE_DEFINED__
#define __IBDAPlugin_INTERFACE_DEFINED__

DEFINE_GUID(IID_IBDAPlugin, 0x1A8BCCE4, 0x385C, 0x4A70, 0xB1, 0x43, 0xA9, 0x35, 0xFB, 0x3A, 0x5C,
            0x39);
#if defined(__cplusplus) && !defined(CINTERFACE)
MIDL_INTERFACE("1A8BCCE4-385C-4A70-B143-A935FB3A5C39")
IBDAPlugin : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterPlugin() = 0;
    /* Answers E_NOTIMPL once the graph is held (E_POINTER for a null graph). */
    virtual HRESULT STDMETHODCALLTYPE SetFilterGraph(IFilterGraph* graph, LONG unused) = 0;
    /* Drops the tuner link and the graph; always answers E_NOTIMPL. */
    virtual HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Name(const WCHAR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
    /* Sends the switch selection and the goto before it returns. With the
     * dish's speed, the site and the channel's satellite in the user's
     * SatTunerPlugin.ini, it then waits until the dish should stand where
     * the channel needs it: up to MostWaitSeconds ([Motor], 45 s by
     * default, at most 120 s), so call it from a thread that may block that
     * long, not from a user-interface thread. The object's lock is free
     * meanwhile: other calls go ahead. The wait ends at once, and Tune
     * returns its result, on a newer Tune, ReleaseFilterGraph,
     * SetFilterGraph, a new link to the driver, and any call that makes the
     * plug-in forget or replace where the dish is headed: a halt, a drive, a
     * reset, a goto elsewhere, a raw DiSEqC message. A waiting Tune holds a
     * reference of its own to the object until it returns. */
    virtual HRESULT STDMETHODCALLTYPE Tune(ITuneRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(LONG unused) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IBDAPlugin, 0x1A8BCCE4, 0x385C, 0x4A70, 0xB1, 0x43, 0xA9, 0x35, 0xFB, 0x3A, 0x5C,
                0x39)
#endif
#else
typedef struct IBDAPluginVtbl {
    BEGIN_INTERFACE
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(IBDAPlugin* This, REFIID riid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(IBDAPlugin* This);
    ULONG(STDMETHODCALLTYPE* Release)(IBDAPlugin* This);
    HRESULT(STDMETHODCALLTYPE* RegisterPlugin)(IBDAPlugin* This);
    HRESULT(STDMETHODCALLTYPE* SetFilterGraph)(IBDAPlugin* This, IFilterGraph* graph, LONG unused);
    HRESULT(STDMETHODCALLTYPE* ReleaseFilterGraph)(IBDAPlugin* This);
    HRESULT(STDMETHODCALLTYPE* put_Name)(IBDAPlugin* This, const WCHAR* name);
    HRESULT(STDMETHODCALLTYPE* get_Name)(IBDAPlugin* This, BSTR* name);
    HRESULT(STDMETHODCALLTYPE* Tune)(IBDAPlugin* This, ITuneRequest* request);
    HRESULT(STDMETHODCALLTYPE* Reserved)(IBDAPlugin* This, LONG unused);
    END_INTERFACE
} IBDAPluginVtbl;

interface IBDAPlugin {
    CONST_VTBL IBDAPluginVtbl* lpVtbl;
};

#ifdef COBJMACROS
#define IBDAPlugin_QueryInterface(This, riid, object) \
    (This)->lpVtbl->QueryInterface(This, riid, object)
#define IBDAPlugin_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IBDAPlugin_Release(This) (This)->lpVtbl->Release(This)
#define IBDAPlugin_RegisterPlugin(This) (This)->lpVtbl->RegisterPlugin(This)
#define IBDAPlugin_SetFilterGraph(This, graph, unused) \
    (This)->lpVtbl->SetFilterGraph(This, graph, unused)
#define IBDAPlugin_ReleaseFilterGraph(This) (This)->lpVtbl->ReleaseFilterGraph(This)
#define IBDAPlugin_put_Name(This, name) (This)->lpVtbl->put_Name(This, name)
#define IBDAPlugin_get_Name(This, name) (This)->lpVtbl->get_Name(This, name)
#define IBDAPlugin_Tune(This, request) (This)->lpVtbl->Tune(This, request)
#define IBDAPlugin_Reserved(This, unused) (This)->lpVtbl->Reserved(This, unused)
#endif /* COBJMACROS */
#endif

#endif /* __IBDAPlugin_INTERFACE_DEFINED__ */

/* Dish input, raw DiSEqC, positioner and the named motor positions. */
#ifndef __IDiseqcControl_INTERFACE_DEFINED__
#define __IDiseqcControl_INTERFACE_DEFINED__

DEFINE_GUID(IID_IDiseqcControl, 0x19EAEAD8, 0x7AE6, 0x4F9C, 0xA6, 0x16, 0xD3, 0x46, 0xB2, 0x80,
            0x26, 0xD0);
#if defined(__cplusplus) && !defined(CINTERFACE)
MIDL_INTERFACE("19EAEAD8-7AE6-4F9C-A616-D346B28026D0")
IDiseqcControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE* bytes, ULONG length,
                                                        ULONG unused1, ULONG unused2) = 0;
    virtual HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG command, BYTE param1,
                                                        BYTE param2) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCapability(LONG* capability) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionCount(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPositionName(ULONG index, char* buffer, ULONG size) = 0;
    virtual HRESULT STDMETHODCALLTYPE GotoPositionByName(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE GotoPosition(LONG number) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPosition(const char* name, LONG* number) = 0;
    virtual HRESULT STDMETHODCALLTYPE StorePosition(const char* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSwitch(ULONG switchType, ULONG value) = 0;
};
#ifdef __CRT_UUID_DECL
__CRT_UUID_DECL(IDiseqcControl, 0x19EAEAD8, 0x7AE6, 0x4F9C, 0xA6, 0x16, 0xD3, 0x46, 0xB2, 0x80,
                0x26, 0xD0)
#endif
#else
typedef struct IDiseqcControlVtbl {
    BEGIN_INTERFACE
    HRESULT(STDMETHODCALLTYPE* QueryInterface)(IDiseqcControl* This, REFIID riid, void** object);
    ULONG(STDMETHODCALLTYPE* AddRef)(IDiseqcControl* This);
    ULONG(STDMETHODCALLTYPE* Release)(IDiseqcControl* This);
    HRESULT(STDMETHODCALLTYPE* SendDiseqcMessage)
    (IDiseqcControl* This, const BYTE* bytes, ULONG length, ULONG unused1, ULONG unused2);
    HRESULT(STDMETHODCALLTYPE* PositionerCommand)
    (IDiseqcControl* This, ULONG command, BYTE param1, BYTE param2);
    HRESULT(STDMETHODCALLTYPE* GetCapability)(IDiseqcControl* This, LONG* capability);
    HRESULT(STDMETHODCALLTYPE* GetPositionCount)(IDiseqcControl* This, LONG* count);
    HRESULT(STDMETHODCALLTYPE* GetPositionName)
    (IDiseqcControl* This, ULONG index, char* buffer, ULONG size);
    HRESULT(STDMETHODCALLTYPE* GotoPositionByName)(IDiseqcControl* This, const char* name);
    HRESULT(STDMETHODCALLTYPE* GotoPosition)(IDiseqcControl* This, LONG number);
    HRESULT(STDMETHODCALLTYPE* FindPosition)(IDiseqcControl* This, const char* name, LONG* number);
    HRESULT(STDMETHODCALLTYPE* StorePosition)(IDiseqcControl* This, const char* name);
    HRESULT(STDMETHODCALLTYPE* SetSwitch)(IDiseqcControl* This, ULONG switchType, ULONG value);
    END_INTERFACE
} IDiseqcControlVtbl;

interface IDiseqcControl {
    CONST_VTBL IDiseqcControlVtbl* lpVtbl;
};

#ifdef COBJMACROS
#define IDiseqcControl_QueryInterface(This, riid, object) \
    (This)->lpVtbl->QueryInterface(This, riid, object)
#define IDiseqcControl_AddRef(This) (This)->lpVtbl->AddRef(This)
#define IDiseqcControl_Release(This) (This)->lpVtbl->Release(This)
#define IDiseqcControl_SendDiseqcMessage(This, bytes, length, unused1, unused2) \
    (This)->lpVtbl->SendDiseqcMessage(This, bytes, length, unused1, unused2)
#define IDiseqcControl_PositionerCommand(This, command, param1, param2) \
    (This)->lpVtbl->PositionerCommand(This, command, param1, param2)
#define IDiseqcControl_GetCapability(This, capability) \
    (This)->lpVtbl->GetCapability(This, capability)
#define IDiseqcControl_GetPositionCount(This, count) (This)->lpVtbl->GetPositionCount(This, count)
#define IDiseqcControl_GetPositionName(This, index, buffer, size) \
    (This)->lpVtbl->GetPositionName(This, index, buffer, size)
#define IDiseqcControl_GotoPositionByName(This, name) (This)->lpVtbl->GotoPositionByName(This, name)
#define IDiseqcControl_GotoPosition(This, number) (This)->lpVtbl->GotoPosition(This, number)
#define IDiseqcControl_FindPosition(This, name, number) \
    (This)->lpVtbl->FindPosition(This, name, number)
#define IDiseqcControl_StorePosition(This, name) (This)->lpVtbl->StorePosition(This, name)
#define IDiseqcControl_SetSwitch(This, switchType, value) \
    (This)->lpVtbl->SetSwitch(This, switchType, value)
#endif /* COBJMACROS */
#endif

#endif /* __IDiseqcControl_INTERFACE_DEFINED__ */

/* clang-format on */
/* NOLINTEND(bugprone-reserved-identifier) */

/* ------------------------------------------------------------------------
 * Module exports (stdcall, undecorated: CreateBDAPlugin @1, GetPluginIDList @2),
 * as the host finds them with GetProcAddress.
 * ------------------------------------------------------------------------ */

typedef HRESULT(WINAPI* CreateBDAPluginFn)(const GUID* classId, IBDAPlugin** object);
typedef ULONG(WINAPI* GetPluginIDListFn)(GUID* list, ULONG capacity);

/* ------------------------------------------------------------------------
 * The host's data-folder library: "VersionInfo.dll" in the folder of the
 * host's executable, exporting VI_GetStringValue by that plain name. The
 * plug-in calls VI_GetStringValue("VersionInfo", "AppDataPath", buffer, 260,
 * 0xFF) with the buffer zeroed and takes the NUL-terminated ANSI text left in
 * it as the data folder's sub-folder; the result is not read. On x86 a
 * __stdcall function is called safely too, but only when its export carries
 * the plain name (give it in a .def file): a decorated one such as
 * "_VI_GetStringValue@20" is not found, and the files then go to the common
 * folder without a sub-folder.
 * ------------------------------------------------------------------------ */

typedef LONG(WINAPIV* VI_GetStringValueFn)(const char* section, const char* key, char* buffer,
                                           int size, BYTE flag);

/* ------------------------------------------------------------------------
 * The names of 1.0, kept as aliases.
 * ------------------------------------------------------------------------ */

#ifndef SATTUNER_NO_1_0_NAMES
#define HOSTQUERY_PROPERTY_ID SATTUNER_HOSTQUERY_PROPERTY_ID
#define TUNEREXT_CMD_VALUE SATTUNER_TUNEREXT_CMD_VALUE
#define TUNEREXT_CMD_SWITCH SATTUNER_TUNEREXT_CMD_SWITCH
#define TUNEREXT_CMD_DISEQC SATTUNER_TUNEREXT_CMD_DISEQC
#define TUNEREXT_MESSAGE_MAX SATTUNER_TUNEREXT_MESSAGE_MAX
#define SWITCH_NONE SATTUNER_SWITCH_NONE
#define SWITCH_SELECTOR1 SATTUNER_SWITCH_SELECTOR1
#define SWITCH_SELECTOR2 SATTUNER_SWITCH_SELECTOR2
#define SWITCH_COMMITTED SATTUNER_SWITCH_COMMITTED
#define POSITIONER_RESET SATTUNER_POSITIONER_RESET
#define POSITIONER_DRIVE_EAST SATTUNER_POSITIONER_DRIVE_EAST
#define POSITIONER_DRIVE_WEST SATTUNER_POSITIONER_DRIVE_WEST
#define POSITIONER_HALT SATTUNER_POSITIONER_HALT
#define POSITIONER_LIMITS_OFF SATTUNER_POSITIONER_LIMITS_OFF
#define POSITIONER_EAST_LIMIT SATTUNER_POSITIONER_EAST_LIMIT
#define POSITIONER_COMMAND_76 SATTUNER_POSITIONER_COMMAND_76
#define POSITIONER_STORE SATTUNER_POSITIONER_STORE
#define POSITIONER_GOTO SATTUNER_POSITIONER_GOTO
#define POSITIONER_GOTO_ANGLE SATTUNER_POSITIONER_GOTO_ANGLE
#endif /* SATTUNER_NO_1_0_NAMES */

#endif /* SATTUNERPLUGIN_H_INCLUDED */
