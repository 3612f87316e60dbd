// SatTunerPlugin.h - what a digital-TV host needs to load and drive the DVB-S
// tuner plug-in: the two exports, the plug-in's interfaces and class ids, the
// host's tune-property interfaces the plug-in reads, and the request block the
// plug-in sends to the card's driver.
#pragma once

#include <windows.h>
#include <oaidl.h>
#include <strmif.h>
#include <tuner.h>

#include <cstddef>

// ---------------------------------------------------------------------------
// Identifiers
// ---------------------------------------------------------------------------

// The plug-in class, the only entry of the module's identifier list.
inline constexpr GUID CLSID_SatTunerPlugin = {
    0xDFC01A9B, 0x5803, 0x4772, {0xA5, 0xFB, 0xD7, 0x29, 0x59, 0x2F, 0x53, 0xEA}};
// The kernel-streaming proxy filter's class; accepted as a second name.
inline constexpr GUID CLSID_Proxy = {
    0x17CCA71B, 0xECD7, 0x11D0, {0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

inline constexpr GUID IID_IBDAPlugin = {
    0x1A8BCCE4, 0x385C, 0x4A70, {0xB1, 0x43, 0xA9, 0x35, 0xFB, 0x3A, 0x5C, 0x39}};
inline constexpr GUID IID_IDiseqcControl = {
    0x19EAEAD8, 0x7AE6, 0x4F9C, {0xA6, 0x16, 0xD3, 0x46, 0xB2, 0x80, 0x26, 0xD0}};
inline constexpr GUID IID_ITuneProperties = {
    0xA2DFAC6C, 0x70C3, 0x4507, {0xB4, 0x11, 0xEE, 0xDA, 0x98, 0xD3, 0x0A, 0x38}};

// The driver's vendor property set; property 0 carries every request.
inline constexpr GUID KSPROPSETID_TunerExt = {
    0xFAA8F3E5, 0x31D4, 0x4E41, {0x88, 0xEF, 0xD9, 0xEB, 0x71, 0x6F, 0x6E, 0xC9}};
// The host's query set that the plug-in's own IKsPropertySet answers.
inline constexpr GUID KSPROPSETID_HostQuery = {
    0x3C78B8E2, 0x6C4D, 0x11D1, {0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x43}};
inline constexpr DWORD HOSTQUERY_PROPERTY_ID = 49;  // answered with the value 2

// ---------------------------------------------------------------------------
// Names the plug-in and the host share
// ---------------------------------------------------------------------------

// Friendly name of the card's tuner filter and the registration section.
#define SATTUNER_FILTER_NAME_A "KRVCard DVBS BDA Tuner/Demod"
#define SATTUNER_FILTER_NAME_W L"KRVCard DVBS BDA Tuner/Demod"

// Named values the host puts into the tune request's first component.
#define SATTUNER_PROP_LNB_LOW_FREQUENCY "LNB.LowFrequency"
#define SATTUNER_PROP_LNB_HIGH_FREQUENCY "LNB.HighFrequency"
#define SATTUNER_PROP_LNB_SWITCH_TYPE "LNB.SwitchType"
#define SATTUNER_PROP_LNB_INDEX "LNB.Index"
#define SATTUNER_PROP_MOTOR_POSITION "Motor.Positon"  // the host's own spelling

// ---------------------------------------------------------------------------
// The request block sent to the driver (property 0 of KSPROPSETID_TunerExt)
// ---------------------------------------------------------------------------

enum : ULONG {
    TUNEREXT_CMD_VALUE = 0,   // pass one 32-bit value
    TUNEREXT_CMD_SWITCH = 2,  // select an input by two selector bytes
    TUNEREXT_CMD_DISEQC = 3,  // send the DiSEqC message the block carries
};

inline constexpr size_t TUNEREXT_MESSAGE_MAX = 151;

#pragma pack(push, 1)
struct TunerExtBlock {
    BYTE message[TUNEREXT_MESSAGE_MAX];  // DiSEqC bytes, first byte first
    BYTE messageLength;
    BYTE reserved1[20];
    ULONG command;  // TUNEREXT_CMD_*
    BYTE selector1;
    BYTE selector2;
    BYTE reserved2[6];
    LONG value;
};
#pragma pack(pop)

static_assert(sizeof(TunerExtBlock) == 188, "the driver expects 188 bytes");
static_assert(offsetof(TunerExtBlock, message) == 0, "block layout");
static_assert(offsetof(TunerExtBlock, messageLength) == 151, "block layout");
static_assert(offsetof(TunerExtBlock, reserved1) == 152, "block layout");
static_assert(offsetof(TunerExtBlock, command) == 172, "block layout");
static_assert(offsetof(TunerExtBlock, selector1) == 176, "block layout");
static_assert(offsetof(TunerExtBlock, selector2) == 177, "block layout");
static_assert(offsetof(TunerExtBlock, reserved2) == 178, "block layout");
static_assert(offsetof(TunerExtBlock, value) == 184, "block layout");

// ---------------------------------------------------------------------------
// The host's property component, as far as the plug-in uses it
// ---------------------------------------------------------------------------

// The property object handed out by ITuneProperties::get_Property. Only its
// tenth slot is called (and Release); slots four to nine are the host's own.
struct ITuneProperty : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;
};

// Found on the first component of a tune request. Only the ninth slot is
// called; slots four to eight are the host's own.
struct ITuneProperties : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Property(VARIANT name, ITuneProperty** property) = 0;
};

// ---------------------------------------------------------------------------
// The plug-in's interfaces
// ---------------------------------------------------------------------------

// The host plug-in interface; the object's identity.
struct IBDAPlugin : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterPlugin() = 0;
    // Answers E_NOTIMPL once the graph is held (E_POINTER for a null graph).
    virtual HRESULT STDMETHODCALLTYPE SetFilterGraph(IFilterGraph* graph, LONG unused) = 0;
    // Drops the tuner link and the graph; always answers E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Name(const wchar_t* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE Tune(ITuneRequest* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(LONG unused) = 0;
};

// Dish input, raw DiSEqC, positioner and the named motor positions.
struct IDiseqcControl : IUnknown {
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

// Positioner command numbers for IDiseqcControl::PositionerCommand.
enum : ULONG {
    POSITIONER_RESET = 0,
    POSITIONER_DRIVE_EAST = 1,  // param1: steps (1..128)
    POSITIONER_DRIVE_WEST = 2,  // param1: steps (1..128)
    POSITIONER_HALT = 3,
    POSITIONER_LIMITS_OFF = 4,
    POSITIONER_EAST_LIMIT = 5,
    POSITIONER_COMMAND_76 = 6,
    POSITIONER_STORE = 7,      // param1: position number
    POSITIONER_GOTO = 8,       // param1: position number
    POSITIONER_GOTO_ANGLE = 9  // param1, param2: the encoded angle
};

// Switch types for IDiseqcControl::SetSwitch.
enum : ULONG {
    SWITCH_NONE = 0,       // selector bytes 0 and 2
    SWITCH_SELECTOR1 = 1,  // value as the first selector byte
    SWITCH_SELECTOR2 = 2,  // value as the second selector byte
    SWITCH_COMMITTED = 3,  // DiSEqC 1.0 committed switch, value = port 0..3
};

// ---------------------------------------------------------------------------
// Module exports (stdcall, undecorated: CreateBDAPlugin @1, GetPluginIDList @2)
// ---------------------------------------------------------------------------

typedef HRESULT(WINAPI* CreateBDAPluginFn)(const GUID* classId, IBDAPlugin** object);
typedef ULONG(WINAPI* GetPluginIDListFn)(GUID* list, ULONG capacity);
