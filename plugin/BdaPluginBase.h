// The host-facing half of the plug-in object: the four BDA control
// interfaces (present for the host to find, never implemented), the host
// plug-in interface, the name, and the one reference count.
#pragma once

#include <windows.h>
#include <bdaiface.h>

#include "ObjectLock.h"
#include "SatTunerPlugin.h"

namespace sattuner {

// Size of the name field in bytes, its NUL included: MAX_PATH is 260, so a stored name has at most
// 259 bytes, and fewer characters where the code page uses several bytes for one.
inline constexpr size_t kNameSize = MAX_PATH;

// Stays abstract: of IBDAPlugin it implements the name methods and leaves the others to the
// concrete class. The order of the bases sets where each vtable lies in the object, so changing it
// changes the binary layout. CSatTunerPlugin lists this class first among its own bases, so
// objectLock is already built when it is handed to the constructor of the other half.
class CBdaPluginBase : public IBDA_DigitalDemodulator,
                       public IBDA_FrequencyFilter,
                       public IBDA_SignalStatistics,
                       public IBDA_Topology,
                       public IBDAPlugin {
public:
    CBdaPluginBase() = default;
    // A copy would carry over a reference count that belongs to the holders of another object.
    CBdaPluginBase(const CBdaPluginBase&) = delete;
    CBdaPluginBase& operator=(const CBdaPluginBase&) = delete;

    // IUnknown, answering for the five interfaces of this part.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) noexcept override;
    // One override serves the IUnknown methods of all five bases, so a reference taken through one
    // interface may be released through another.
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    // Returns the count left after this release; at zero the object is already gone.
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IBDA_DigitalDemodulator
    HRESULT STDMETHODCALLTYPE put_ModulationType(ModulationType*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_ModulationType(ModulationType*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_InnerFECMethod(FECMethod*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_InnerFECMethod(FECMethod*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_InnerFECRate(BinaryConvolutionCodeRate*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_InnerFECRate(BinaryConvolutionCodeRate*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_OuterFECMethod(FECMethod*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_OuterFECMethod(FECMethod*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_OuterFECRate(BinaryConvolutionCodeRate*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_OuterFECRate(BinaryConvolutionCodeRate*) noexcept override;
    // The put methods of this interface take pointers, while those of IBDA_FrequencyFilter take
    // values; the signatures have to match bdaiface.h for override to compile.
    HRESULT STDMETHODCALLTYPE put_SymbolRate(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SymbolRate(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_SpectralInversion(SpectralInversion*) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SpectralInversion(SpectralInversion*) noexcept override;

    // Declared here so it takes the slot after the demodulator's methods.
    virtual ~CBdaPluginBase() = default;

    // IBDA_FrequencyFilter
    HRESULT STDMETHODCALLTYPE put_Autotune(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Autotune(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Frequency(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Frequency(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Polarity(Polarisation) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Polarity(Polarisation*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Range(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Range(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_Bandwidth(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_Bandwidth(ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_FrequencyMultiplier(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_FrequencyMultiplier(ULONG*) noexcept override;

    // IBDA_SignalStatistics
    HRESULT STDMETHODCALLTYPE put_SignalStrength(LONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SignalStrength(LONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_SignalQuality(LONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SignalQuality(LONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_SignalPresent(BOOLEAN) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SignalPresent(BOOLEAN*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_SignalLocked(BOOLEAN) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SignalLocked(BOOLEAN*) noexcept override;
    HRESULT STDMETHODCALLTYPE put_SampleTime(LONG) noexcept override;
    HRESULT STDMETHODCALLTYPE get_SampleTime(LONG*) noexcept override;

    // IBDA_Topology
    HRESULT STDMETHODCALLTYPE GetNodeTypes(ULONG*, ULONG, ULONG[]) noexcept override;
    HRESULT STDMETHODCALLTYPE GetNodeDescriptors(ULONG*, ULONG,
                                                 BDANODE_DESCRIPTOR[]) noexcept override;
    HRESULT STDMETHODCALLTYPE GetNodeInterfaces(ULONG, ULONG*, ULONG, GUID[]) noexcept override;
    HRESULT STDMETHODCALLTYPE GetPinTypes(ULONG*, ULONG, ULONG[]) noexcept override;
    HRESULT STDMETHODCALLTYPE GetTemplateConnections(ULONG*, ULONG,
                                                     BDA_TEMPLATE_CONNECTION[]) noexcept override;
    HRESULT STDMETHODCALLTYPE CreatePin(ULONG, ULONG*) noexcept override;
    HRESULT STDMETHODCALLTYPE DeletePin(ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE SetMediaType(ULONG, AM_MEDIA_TYPE*) noexcept override;
    HRESULT STDMETHODCALLTYPE SetMedium(ULONG, REGPINMEDIUM*) noexcept override;
    HRESULT STDMETHODCALLTYPE CreateTopology(ULONG, ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE GetControlNode(ULONG, ULONG, ULONG, IUnknown**) noexcept override;

    // IBDAPlugin: the name lives here; the rest belongs to the concrete class.
    HRESULT STDMETHODCALLTYPE put_Name(const wchar_t* newName) noexcept override;
    // Hands out a new BSTR on each call, which the caller frees.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* result) noexcept override;

protected:
    // Guarded by objectLock. Starts zeroed, so get_Name gives empty text before the first
    // put_Name, and must stay terminated because get_Name converts up to the NUL without a length.
    char name[kNameSize] = {};  // ANSI, NUL-terminated
    // Starts at 0, not 1: a new object belongs to nobody until its creator calls AddRef or
    // QueryInterface, and a query followed by Release, 0 to 1 to 0, deletes it. Changed by
    // interlocked calls instead of under objectLock, since the last Release would otherwise
    // destroy the lock while holding it.
    volatile LONG refCount = 0;
    // The object's one lock; the other half and the concrete object take it too.
    ObjectLock objectLock;
};

}  // namespace sattuner
