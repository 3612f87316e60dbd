// What the other side of the plug-in fixes, spelled out once for the whole
// test kit: the card's driver (its filter's name, its property set and the
// request block's layout), the host (its interface and class ids, its tune
// property names and component, its "VersionInfo.dll" and its registration
// file) and the platform's identifiers. Nothing here is taken from the
// product's header, so a slip in that header shows as a card that is never
// found or a host that is never answered.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstddef>

namespace contract {

// ---------------------------------------------------------------------------
// The card's driver
// ---------------------------------------------------------------------------

// The tuner filter's friendly name in the host's graph, 28 characters.
inline constexpr wchar_t kTunerFilterName[] = L"KRVCard DVBS BDA Tuner/Demod";
inline constexpr char kTunerFilterNameAnsi[] = "KRVCard DVBS BDA Tuner/Demod";

// The driver's vendor property set; property 0 carries every request, sent
// with Get and the one block as instance and property data.
inline constexpr GUID kTunerExtSet = {
    0xFAA8F3E5, 0x31D4, 0x4E41, {0x88, 0xEF, 0xD9, 0xEB, 0x71, 0x6F, 0x6E, 0xC9}};
inline constexpr DWORD kTunerExtProperty = 0;

// The request block: 188 bytes, multi-byte fields little-endian.
inline constexpr size_t kBlockSize = 188;
inline constexpr size_t kMessageOffset = 0;  // DiSEqC bytes, first byte first
inline constexpr size_t kMessageCapacity = 151;
inline constexpr size_t kMessageLengthOffset = 151;  // 1 byte
inline constexpr size_t kCommandOffset = 172;        // 32-bit unsigned
inline constexpr size_t kSelector1Offset = 176;      // 1 byte
inline constexpr size_t kSelector2Offset = 177;      // 1 byte
inline constexpr size_t kValueOffset = 184;          // 32-bit signed

// Command codes the driver knows.
inline constexpr ULONG kCommandValue = 0;
inline constexpr ULONG kCommandSwitch = 2;
inline constexpr ULONG kCommandDiseqc = 3;

// ---------------------------------------------------------------------------
// The host
// ---------------------------------------------------------------------------

// The plug-in class a host asks for, and the kernel-streaming proxy's class,
// which it may name instead.
inline constexpr GUID kCLSID_SatTunerPlugin = {
    0xDFC01A9B, 0x5803, 0x4772, {0xA5, 0xFB, 0xD7, 0x29, 0x59, 0x2F, 0x53, 0xEA}};
inline constexpr GUID kCLSID_Proxy = {
    0x17CCA71B, 0xECD7, 0x11D0, {0xB9, 0x08, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96}};

// The module's exports, by name and ordinal.
inline constexpr char kCreateExport[] = "CreateBDAPlugin";  // ordinal 1
inline constexpr char kIdListExport[] = "GetPluginIDList";  // ordinal 2

// The host's interfaces on the plug-in object.
inline constexpr GUID kIID_IBDAPlugin = {
    0x1A8BCCE4, 0x385C, 0x4A70, {0xB1, 0x43, 0xA9, 0x35, 0xFB, 0x3A, 0x5C, 0x39}};
inline constexpr GUID kIID_IDiseqcControl = {
    0x19EAEAD8, 0x7AE6, 0x4F9C, {0xA6, 0x16, 0xD3, 0x46, 0xB2, 0x80, 0x26, 0xD0}};

// The two interfaces as the host calls them, slot by slot after IUnknown.
struct HostPluginInterface : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterPlugin() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFilterGraph(IUnknown* graph, LONG unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Name(const wchar_t* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE Tune(IUnknown* request) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(LONG unused) = 0;
};
struct HostDiseqcInterface : IUnknown {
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

// The one property the host reads through the plug-in's own IKsPropertySet.
inline constexpr GUID kHostQuerySet = {
    0x3C78B8E2, 0x6C4D, 0x11D1, {0xAD, 0xE2, 0x00, 0x00, 0xF8, 0x75, 0x4B, 0x43}};
inline constexpr DWORD kHostQueryProperty = 49;

// The host's property component on a tune request's first component.
inline constexpr GUID kIID_ITuneProperties = {
    0xA2DFAC6C, 0x70C3, 0x4507, {0xB4, 0x11, 0xEE, 0xDA, 0x98, 0xD3, 0x0A, 0x38}};
inline constexpr char kLnbLowFrequency[] = "LNB.LowFrequency";
inline constexpr char kLnbHighFrequency[] = "LNB.HighFrequency";
inline constexpr char kLnbSwitchType[] = "LNB.SwitchType";
inline constexpr char kLnbIndex[] = "LNB.Index";
inline constexpr char kMotorPosition[] = "Motor.Positon";  // the host's own spelling

// The property object handed out by the component: the plug-in calls its
// tenth slot; slots four to nine are the host's own.
struct HostTuneProperty : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot9() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) = 0;  // slot 10
};

// The component's property interface: the plug-in calls its ninth slot.
struct HostTuneProperties : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE HostSlot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE HostSlot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Property(VARIANT name,
                                                   HostTuneProperty** property) = 0;  // slot 9
};

// The host's library beside its program, asked for the data sub-folder:
// VI_GetStringValue(section, key, buffer, size, flag).
inline constexpr char kVersionLibrary[] = "VersionInfo.dll";
inline constexpr char kVersionFunction[] = "VI_GetStringValue";
inline constexpr char kVersionSection[] = "VersionInfo";
inline constexpr char kVersionKey[] = "AppDataPath";
inline constexpr int kVersionBufferSize = 260;  // zero-filled before the call
inline constexpr BYTE kVersionFlag = 0xFF;

// The host's plug-in file beneath its data folder, and the entry it expects.
inline constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";
inline constexpr char kRegistrationSection[] = "KRVCard DVBS BDA Tuner/Demod";
inline constexpr char kDriverKey[] = "Driver";
inline constexpr char kNetworkTypeKey[] = "NetworkType";
inline constexpr char kNetworkType[] = "DVB_Satellite";

// The plug-in's position file, in the same data folder.
inline constexpr char kPositionFile[] = "MotorPosition.ini";

// Positioner command numbers and switch types as a host passes them.
inline constexpr ULONG kPositionerReset = 0;
inline constexpr ULONG kPositionerDriveEast = 1;
inline constexpr ULONG kPositionerDriveWest = 2;
inline constexpr ULONG kPositionerHalt = 3;
inline constexpr ULONG kPositionerLimitsOff = 4;
inline constexpr ULONG kPositionerEastLimit = 5;
inline constexpr ULONG kPositionerCommand76 = 6;
inline constexpr ULONG kPositionerStore = 7;
inline constexpr ULONG kPositionerGoto = 8;
inline constexpr ULONG kPositionerGotoAngle = 9;
inline constexpr ULONG kSwitchNone = 0;
inline constexpr ULONG kSwitchSelector1 = 1;
inline constexpr ULONG kSwitchSelector2 = 2;
inline constexpr ULONG kSwitchCommitted = 3;

// ---------------------------------------------------------------------------
// The platform
// ---------------------------------------------------------------------------

inline constexpr GUID kIID_IUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID kIID_IKsPropertySet = {
    0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
inline constexpr GUID kIID_IDVBSLocator = {
    0x3D7C353C, 0x0D04, 0x45F1, {0xA7, 0x42, 0xF9, 0x7C, 0xC1, 0x18, 0x8D, 0xC8}};
inline constexpr GUID kIID_IBDA_DigitalDemodulator = {
    0xEF30F379, 0x985B, 0x4D10, {0xB6, 0x40, 0xA7, 0x9D, 0x5E, 0x04, 0xE1, 0xE0}};
inline constexpr GUID kIID_IBDA_FrequencyFilter = {
    0x71985F47, 0x1CA1, 0x11D3, {0x9C, 0xC8, 0x00, 0xC0, 0x4F, 0x79, 0x71, 0xE0}};
inline constexpr GUID kIID_IBDA_SignalStatistics = {
    0x1347D106, 0xCF3A, 0x428A, {0xA5, 0xCB, 0xAC, 0x0D, 0x9A, 0x2A, 0x43, 0x38}};
inline constexpr GUID kIID_IBDA_Topology = {
    0x79B56888, 0x7FEA, 0x4690, {0xB4, 0x5D, 0x38, 0xFD, 0x3C, 0x78, 0x49, 0xBE}};
inline constexpr GUID kIID_IFilterGraph = {
    0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
// The platform's filter graph manager.
inline constexpr CLSID kCLSID_FilterGraph = {
    0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

}  // namespace contract
