// The host-facing half of the plug-in object: the four BDA control
// interfaces (present for the host to find, never implemented), the host
// plug-in interface, the name, and the one reference count.
#pragma once

#include <windows.h>
#include <bdaiface.h>

#include "SatTunerPlugin.h"

namespace sattuner {

inline constexpr size_t kNameSize = MAX_PATH;

class CBdaPluginBase : public IBDA_DigitalDemodulator,
                       public IBDA_FrequencyFilter,
                       public IBDA_SignalStatistics,
                       public IBDA_Topology,
                       public IBDAPlugin {
public:
    CBdaPluginBase() = default;
    CBdaPluginBase(const CBdaPluginBase&) = delete;
    CBdaPluginBase& operator=(const CBdaPluginBase&) = delete;

    // IUnknown, answering for the five interfaces of this part.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IBDA_DigitalDemodulator
    HRESULT STDMETHODCALLTYPE put_ModulationType(ModulationType*) override;
    HRESULT STDMETHODCALLTYPE get_ModulationType(ModulationType*) override;
    HRESULT STDMETHODCALLTYPE put_InnerFECMethod(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE get_InnerFECMethod(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE put_InnerFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE get_InnerFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE put_OuterFECMethod(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE get_OuterFECMethod(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE put_OuterFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE get_OuterFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE put_SymbolRate(ULONG*) override;
    HRESULT STDMETHODCALLTYPE get_SymbolRate(ULONG*) override;
    HRESULT STDMETHODCALLTYPE put_SpectralInversion(SpectralInversion*) override;
    HRESULT STDMETHODCALLTYPE get_SpectralInversion(SpectralInversion*) override;

    // Declared here so it takes the slot after the demodulator's methods.
    virtual ~CBdaPluginBase() = default;

    // IBDA_FrequencyFilter
    HRESULT STDMETHODCALLTYPE put_Autotune(ULONG) override;
    HRESULT STDMETHODCALLTYPE get_Autotune(ULONG*) override;
    HRESULT STDMETHODCALLTYPE put_Frequency(ULONG) override;
    HRESULT STDMETHODCALLTYPE get_Frequency(ULONG*) override;
    HRESULT STDMETHODCALLTYPE put_Polarity(Polarisation) override;
    HRESULT STDMETHODCALLTYPE get_Polarity(Polarisation*) override;
    HRESULT STDMETHODCALLTYPE put_Range(ULONG) override;
    HRESULT STDMETHODCALLTYPE get_Range(ULONG*) override;
    HRESULT STDMETHODCALLTYPE put_Bandwidth(ULONG) override;
    HRESULT STDMETHODCALLTYPE get_Bandwidth(ULONG*) override;
    HRESULT STDMETHODCALLTYPE put_FrequencyMultiplier(ULONG) override;
    HRESULT STDMETHODCALLTYPE get_FrequencyMultiplier(ULONG*) override;

    // IBDA_SignalStatistics
    HRESULT STDMETHODCALLTYPE put_SignalStrength(LONG) override;
    HRESULT STDMETHODCALLTYPE get_SignalStrength(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_SignalQuality(LONG) override;
    HRESULT STDMETHODCALLTYPE get_SignalQuality(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_SignalPresent(BOOLEAN) override;
    HRESULT STDMETHODCALLTYPE get_SignalPresent(BOOLEAN*) override;
    HRESULT STDMETHODCALLTYPE put_SignalLocked(BOOLEAN) override;
    HRESULT STDMETHODCALLTYPE get_SignalLocked(BOOLEAN*) override;
    HRESULT STDMETHODCALLTYPE put_SampleTime(LONG) override;
    HRESULT STDMETHODCALLTYPE get_SampleTime(LONG*) override;

    // IBDA_Topology
    HRESULT STDMETHODCALLTYPE GetNodeTypes(ULONG*, ULONG, ULONG[]) override;
    HRESULT STDMETHODCALLTYPE GetNodeDescriptors(ULONG*, ULONG, BDANODE_DESCRIPTOR[]) override;
    HRESULT STDMETHODCALLTYPE GetNodeInterfaces(ULONG, ULONG*, ULONG, GUID[]) override;
    HRESULT STDMETHODCALLTYPE GetPinTypes(ULONG*, ULONG, ULONG[]) override;
    HRESULT STDMETHODCALLTYPE GetTemplateConnections(ULONG*, ULONG,
                                                     BDA_TEMPLATE_CONNECTION[]) override;
    HRESULT STDMETHODCALLTYPE CreatePin(ULONG, ULONG*) override;
    HRESULT STDMETHODCALLTYPE DeletePin(ULONG) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(ULONG, AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE SetMedium(ULONG, REGPINMEDIUM*) override;
    HRESULT STDMETHODCALLTYPE CreateTopology(ULONG, ULONG) override;
    HRESULT STDMETHODCALLTYPE GetControlNode(ULONG, ULONG, ULONG, IUnknown**) override;

    // IBDAPlugin: the name lives here; the rest belongs to the concrete class.
    HRESULT STDMETHODCALLTYPE put_Name(const wchar_t* newName) override;
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* result) override;

protected:
    char name[kNameSize] = {};  // ANSI, NUL-terminated
    volatile LONG refCount = 0;
};

}  // namespace sattuner
