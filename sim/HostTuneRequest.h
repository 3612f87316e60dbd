// The host's side of a tune request, simulated: the request, its DVB-S
// locator, the components collection and the host's property component that
// carries the named LNB and motor values. Each object counts its references
// and can fail any method (FakeObject::SetResult, CallJournal).
#pragma once

#include <windows.h>
#include <tuner.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ComFake.h"
#include "FakeDispatch.h"
#include "HostContract.h"

namespace sim {

// One named value handed out by the property component, in the host's own
// layout of the property object.
class SimTuneProperty : public contract::HostTuneProperty, public FakeObject {
public:
    SimTuneProperty(std::string name, const VARIANT& value);
    ~SimTuneProperty() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE HostSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) override;  // VariantCopy of the value

private:
    VARIANT value_;
};

// The host's property component: an IComponent that also answers for the
// host's property interface (unless built without it), in the host's own
// layout, holding named VARIANT values.
class SimPropertyComponent : public FakeDispatch<IComponent>, public contract::HostTuneProperties {
public:
    explicit SimPropertyComponent(bool hasProperties = true, std::string name = "Component");
    ~SimPropertyComponent() override;

    // IUnknown (shared by both interfaces)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    // IComponent: E_NOTIMPL throughout (the plug-in calls none).
    HRESULT STDMETHODCALLTYPE get_Type(IComponentType**) override;
    HRESULT STDMETHODCALLTYPE put_Type(IComponentType*) override;
    HRESULT STDMETHODCALLTYPE get_DescLangID(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_DescLangID(LONG) override;
    HRESULT STDMETHODCALLTYPE get_Status(ComponentStatus*) override;
    HRESULT STDMETHODCALLTYPE put_Status(ComponentStatus) override;
    HRESULT STDMETHODCALLTYPE get_Description(BSTR*) override;
    HRESULT STDMETHODCALLTYPE put_Description(BSTR) override;
    HRESULT STDMETHODCALLTYPE Clone(IComponent**) override;
    // The host's property interface
    HRESULT STDMETHODCALLTYPE HostSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot8() override { return E_NOTIMPL; }
    // Fails with DISP_E_UNKNOWNNAME for a name it doesn't hold (or a
    // VARIANT that is not VT_BSTR); otherwise a new SimTuneProperty.
    HRESULT STDMETHODCALLTYPE get_Property(VARIANT name,
                                           contract::HostTuneProperty** property) override;

    void SetInt(const std::string& name, LONG value);  // VT_I4
    void SetValue(const std::string& name, const VARIANT& value);
    void Remove(const std::string& name);
    // The five values a host puts into every tune request.
    void SetTuneValues(LONG lowFrequency, LONG highFrequency, LONG switchType, LONG lnbIndex,
                       LONG motorPosition);

    // The names get_Property was asked for, in order.
    const std::vector<std::string>& NamesAsked() const { return namesAsked_; }
    // References still held on the property objects handed out.
    LONG OutstandingReferences() const;
    // Lets go of the property objects nobody holds any more and of the names
    // asked, so that a long run of tunes keeps its memory bounded.
    void ForgetHandedOut();

private:
    bool hasProperties_;
    std::map<std::string, VARIANT> values_;
    std::vector<std::string> namesAsked_;
    std::vector<std::unique_ptr<SimTuneProperty>> handedOut_;
};

// A DVB-S locator (IDVBSLocator, hence ILocator), or with satellite = false a
// plain locator that answers E_NOINTERFACE for IDVBSLocator.
class SimLocator : public FakeDispatch<IDVBSLocator> {
public:
    explicit SimLocator(bool satellite = true, std::string name = "Locator");

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    // ILocator
    HRESULT STDMETHODCALLTYPE get_CarrierFrequency(LONG* frequency) override;
    HRESULT STDMETHODCALLTYPE put_CarrierFrequency(LONG frequency) override;
    HRESULT STDMETHODCALLTYPE get_InnerFEC(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE put_InnerFEC(FECMethod) override;
    HRESULT STDMETHODCALLTYPE get_InnerFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE put_InnerFECRate(BinaryConvolutionCodeRate) override;
    HRESULT STDMETHODCALLTYPE get_OuterFEC(FECMethod*) override;
    HRESULT STDMETHODCALLTYPE put_OuterFEC(FECMethod) override;
    HRESULT STDMETHODCALLTYPE get_OuterFECRate(BinaryConvolutionCodeRate*) override;
    HRESULT STDMETHODCALLTYPE put_OuterFECRate(BinaryConvolutionCodeRate) override;
    HRESULT STDMETHODCALLTYPE get_Modulation(ModulationType*) override;
    HRESULT STDMETHODCALLTYPE put_Modulation(ModulationType) override;
    HRESULT STDMETHODCALLTYPE get_SymbolRate(LONG* rate) override;
    HRESULT STDMETHODCALLTYPE put_SymbolRate(LONG rate) override;
    HRESULT STDMETHODCALLTYPE Clone(ILocator**) override;
    // IDVBSLocator
    HRESULT STDMETHODCALLTYPE get_SignalPolarisation(Polarisation* polarisation) override;
    HRESULT STDMETHODCALLTYPE put_SignalPolarisation(Polarisation polarisation) override;
    HRESULT STDMETHODCALLTYPE get_WestPosition(VARIANT_BOOL*) override;
    HRESULT STDMETHODCALLTYPE put_WestPosition(VARIANT_BOOL) override;
    HRESULT STDMETHODCALLTYPE get_OrbitalPosition(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_OrbitalPosition(LONG) override;
    HRESULT STDMETHODCALLTYPE get_Azimuth(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_Azimuth(LONG) override;
    HRESULT STDMETHODCALLTYPE get_Elevation(LONG*) override;
    HRESULT STDMETHODCALLTYPE put_Elevation(LONG) override;

    void SetChannel(LONG frequency, LONG symbolRate, Polarisation polarisation);

private:
    bool satellite_;
    LONG frequency_ = 0;
    LONG symbolRate_ = 0;
    Polarisation polarisation_ = BDA_POLARISATION_NOT_SET;
};

// The components collection: get_Item takes a VT_I4 index.
class SimComponents : public FakeDispatch<IComponents> {
public:
    explicit SimComponents(std::string name = "Components");

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override;
    HRESULT STDMETHODCALLTYPE get__NewEnum(IEnumVARIANT**) override;
    HRESULT STDMETHODCALLTYPE EnumComponents(IEnumComponents**) override;
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IComponent** component) override;
    HRESULT STDMETHODCALLTYPE Add(IComponent*, VARIANT*) override;
    HRESULT STDMETHODCALLTYPE Remove(VARIANT) override;
    HRESULT STDMETHODCALLTYPE Clone(IComponents**) override;
    HRESULT STDMETHODCALLTYPE put_Item(VARIANT, IComponent*) override;

    // Not held by reference: the test owns the components.
    void Append(IComponent* component) { items_.push_back(component); }

private:
    std::vector<IComponent*> items_;
};

// The tune request: hands out its locator and components (either may be null).
class SimTuneRequest : public FakeDispatch<ITuneRequest> {
public:
    SimTuneRequest(ILocator* locator, IComponents* components, std::string name = "Request");

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE get_TuningSpace(ITuningSpace**) override;
    HRESULT STDMETHODCALLTYPE get_Components(IComponents** components) override;
    HRESULT STDMETHODCALLTYPE Clone(ITuneRequest**) override;
    HRESULT STDMETHODCALLTYPE get_Locator(ILocator** locator) override;
    HRESULT STDMETHODCALLTYPE put_Locator(ILocator*) override;

private:
    ILocator* locator_;
    IComponents* components_;
};

// A whole request as a host builds one: locator, collection, one property
// component. Members are public so a test can reach and fail any of them.
struct HostTuneRequest {
    HostTuneRequest();
    // Channel and dish values in one call.
    void Set(LONG frequency, LONG symbolRate, Polarisation polarisation, LONG lowFrequency,
             LONG highFrequency, LONG switchType, LONG lnbIndex, LONG motorPosition);
    // True when every object is back at reference count 0 and nothing
    // handed out is still held.
    bool Balanced() const;

    SimLocator locator;
    SimPropertyComponent component;
    SimComponents components;
    SimTuneRequest request;
};

}  // namespace sim
