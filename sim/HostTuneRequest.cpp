/*
 * Plays the host's side of a tune request for the plug-in under test. From the request a caller
 * reaches the locator, which carries the channel, and the components collection, whose first item
 * holds the named LNB and motor values. HostTuneRequest owns these four objects and ties them
 * together with plain pointers; the getters add a reference to what they hand out, so the caller
 * must release it. Property objects are made afresh for each successful get_Property and stay
 * owned by the component, their counts showing only what callers still hold. A test sets the
 * values, lets the tune run, then asks Balanced whether every reference came back.
 */
#include "HostTuneRequest.h"

#include <oleauto.h>

#include <algorithm>

namespace sim {

namespace {

// Turns a BSTR into an ANSI string so that it can be looked up among the narrow property names. A
// null BSTR, which COM treats as an empty string, gives an empty result, and text after an
// embedded NUL is dropped.
std::string Narrow(BSTR text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // With -1 as source length the count includes the terminator: 0 means the conversion failed
    // and 1 means empty text.
    if (length <= 1) return std::string();
    std::string result(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &result[0], length, nullptr, nullptr);
    // Cuts off the terminator the second call wrote. "LNB.Index" has 9 characters, so length is 10
    // and the result is cut to 9; with the extra NUL left in, the string would match no key in the
    // map.
    result.resize(static_cast<size_t>(length - 1));
    return result;
}

}  // namespace

// ---------------------------------------------------------------------------
// SimTuneProperty
// ---------------------------------------------------------------------------

SimTuneProperty::SimTuneProperty(std::string name, const VARIANT& value)
    : FakeObject("Property[" + name + "]") {
    // VariantCopy clears its destination first, so value_ must be a valid empty VARIANT by then;
    // otherwise it could try to free whatever the raw memory seems to hold.
    VariantInit(&value_);
    // VariantCopy only reads its source, whatever its declaration says.
    VariantCopy(&value_, const_cast<VARIANT*>(&value));
}

// Frees the object's own copy, which matters for a type such as VT_BSTR that owns memory.
SimTuneProperty::~SimTuneProperty() { VariantClear(&value_); }

// Knows IUnknown only: the property interface has no id of its own here, and callers get its
// pointer straight from get_Property.
HRESULT STDMETHODCALLTYPE SimTuneProperty::QueryInterface(REFIID iid, void** result) {
    return QueryTable(iid, result,
                      {{&__uuidof(IUnknown), static_cast<contract::HostTuneProperty*>(this)}});
}

HRESULT STDMETHODCALLTYPE SimTuneProperty::get_Value(VARIANT* value) {
    SIM_ENTER("get_Value");
    if (!value) return E_POINTER;
    // The copy belongs to the caller, who must clear it. The caller's VARIANT must be initialised
    // beforehand, because VariantCopy clears it before writing.
    return SIM_ANSWER(VariantCopy(value, &value_));
}

// ---------------------------------------------------------------------------
// SimPropertyComponent
// ---------------------------------------------------------------------------

SimPropertyComponent::SimPropertyComponent(bool hasProperties, std::string name)
    : FakeDispatch(std::move(name)), hasProperties_(hasProperties) {}

SimPropertyComponent::~SimPropertyComponent() {
    // The map's destructor knows nothing of VARIANT ownership, so each value is cleared by hand.
    for (auto& entry : values_) VariantClear(&entry.second);
}

HRESULT STDMETHODCALLTYPE SimPropertyComponent::QueryInterface(REFIID iid, void** result) {
    IComponent* component = static_cast<IComponent*>(this);
    // Without the property interface in the table the object is a plain component, which lets a
    // test try a tune request that carries no host values.
    if (!hasProperties_) {
        return QueryTable(iid, result,
                          {{&__uuidof(IComponent), component}, {&__uuidof(IDispatch), component}});
    }
    // The property interface is a second base with its own method table, so the cast moves the
    // pointer. Handing out the IComponent pointer under this id would make the caller's ninth slot
    // land in an IComponent method.
    return QueryTable(
        iid, result,
        {{&__uuidof(IComponent), component},
         {&__uuidof(IDispatch), component},
         {&contract::kIID_ITuneProperties, static_cast<contract::HostTuneProperties*>(this)}});
}

HRESULT STDMETHODCALLTYPE SimPropertyComponent::get_Type(IComponentType**) {
    SIM_ENTER("get_Type");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::put_Type(IComponentType*) {
    SIM_ENTER("put_Type");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::get_DescLangID(LONG*) {
    SIM_ENTER("get_DescLangID");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::put_DescLangID(LONG) {
    SIM_ENTER("put_DescLangID");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::get_Status(ComponentStatus*) {
    SIM_ENTER("get_Status");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::put_Status(ComponentStatus) {
    SIM_ENTER("put_Status");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::get_Description(BSTR*) {
    SIM_ENTER("get_Description");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::put_Description(BSTR) {
    SIM_ENTER("put_Description");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimPropertyComponent::Clone(IComponent**) {
    SIM_ENTER("Clone");
    return E_NOTIMPL;
}

// Looks the name up in values_ and wraps a copy of its value in a new property object. The output
// is nulled before the name is examined, so the failures after that point leave the caller a null
// pointer.
HRESULT STDMETHODCALLTYPE
SimPropertyComponent::get_Property(VARIANT name, contract::HostTuneProperty** property) {
    SIM_ENTER("get_Property");
    if (!property) return E_POINTER;
    *property = nullptr;
    // The name belongs to the caller (passed by value): read, never freed.
    if (V_VT(&name) != VT_BSTR) return DISP_E_UNKNOWNNAME;
    const std::string text = Narrow(V_BSTR(&name));
    // Recorded before the lookup, so NamesAsked also shows names the component doesn't hold; a
    // name that is not a VT_BSTR never gets this far.
    namesAsked_.push_back(text);
    // The match is exact, case and spelling included: "Motor.Positon" is found after
    // SetTuneValues, "Motor.Position" is not.
    const auto found = values_.find(text);
    if (found == values_.end()) return DISP_E_UNKNOWNNAME;
    // Success with a null pointer, decided before any object is made, so nothing is added to
    // handedOut_.
    if (SIM_NULL_OUT()) return SIM_ANSWER(S_OK);
    // Each call makes its own object with its own copy, so a later SetValue or Remove doesn't
    // alter what a caller already holds. The vector stores pointers, so its growth moves no object
    // and earlier callers' pointers stay valid.
    handedOut_.push_back(std::make_unique<SimTuneProperty>(text, found->second));
    *property = handedOut_.back().get();
    (*property)->AddRef();
    handedOut_.back()->LetGo();  // made for the caller alone
    return SIM_ANSWER(S_OK);
}

// Wraps the number as VT_I4 and stores it through SetValue. The local VARIANT needs no clearing,
// since an integer owns no memory.
void SimPropertyComponent::SetInt(const std::string& name, LONG value) {
    VARIANT variant;
    VariantInit(&variant);
    V_VT(&variant) = VT_I4;
    V_I4(&variant) = value;
    SetValue(name, variant);
}

void SimPropertyComponent::SetValue(const std::string& name, const VARIANT& value) {
    // emplace leaves an existing entry alone, and inserted.second tells the two cases apart: a new
    // entry is initialised, an old one is cleared so that its former content is freed before the
    // copy.
    auto inserted = values_.emplace(name, VARIANT{});
    VARIANT& stored = inserted.first->second;
    if (inserted.second) {
        VariantInit(&stored);
    } else {
        VariantClear(&stored);
    }
    VariantCopy(&stored, const_cast<VARIANT*>(&value));
}

// After this get_Property answers DISP_E_UNKNOWNNAME for the name, as if the host had never set
// it. Removing an absent name does nothing.
void SimPropertyComponent::Remove(const std::string& name) {
    const auto found = values_.find(name);
    if (found == values_.end()) return;
    VariantClear(&found->second);
    values_.erase(found);
}

// Overwrites all five names, so it also brings back any that a test took out with Remove; other
// names stay as they are.
void SimPropertyComponent::SetTuneValues(LONG lowFrequency, LONG highFrequency, LONG switchType,
                                         LONG lnbIndex, LONG motorPosition) {
    SetInt(contract::kLnbLowFrequency, lowFrequency);
    SetInt(contract::kLnbHighFrequency, highFrequency);
    SetInt(contract::kLnbSwitchType, switchType);
    SetInt(contract::kLnbIndex, lnbIndex);
    SetInt(contract::kMotorPosition, motorPosition);
}

// Adds up references, not objects: one property held twice and another fully released give 2.
LONG SimPropertyComponent::OutstandingReferences() const {
    LONG total = 0;
    for (const auto& property : handedOut_) total += property->RefCount();
    return total;
}

// Erasing an entry destroys its property object, so only those with a count of 0 go.
void SimPropertyComponent::ForgetHandedOut() {
    // Objects still held stay: freeing them would leave their holder dangling.
    handedOut_.erase(std::remove_if(handedOut_.begin(), handedOut_.end(),
                                    [](const std::unique_ptr<SimTuneProperty>& property) {
                                        return property->RefCount() == 0;
                                    }),
                     handedOut_.end());
    // The names go even when some objects stay, so NamesAsked must be read before this call.
    namesAsked_.clear();
}

// ---------------------------------------------------------------------------
// SimLocator
// ---------------------------------------------------------------------------

SimLocator::SimLocator(bool satellite, std::string name)
    : FakeDispatch(std::move(name)), satellite_(satellite) {}

HRESULT STDMETHODCALLTYPE SimLocator::QueryInterface(REFIID iid, void** result) {
    ILocator* locator = static_cast<ILocator*>(this);
    // The class implements IDVBSLocator either way; only the table differs. The plain locator
    // hides both IDigitalLocator and IDVBSLocator, but still gives its frequency and symbol rate
    // through ILocator.
    if (!satellite_) {
        return QueryTable(iid, result,
                          {{&__uuidof(ILocator), locator}, {&__uuidof(IDispatch), locator}});
    }
    IDVBSLocator* satellite = static_cast<IDVBSLocator*>(this);
    return QueryTable(iid, result,
                      {{&__uuidof(ILocator), locator},
                       {&__uuidof(IDispatch), locator},
                       {&__uuidof(IDigitalLocator), static_cast<IDigitalLocator*>(this)},
                       {&contract::kIID_IDVBSLocator, satellite}});
}

HRESULT STDMETHODCALLTYPE SimLocator::get_CarrierFrequency(LONG* frequency) {
    SIM_ENTER("get_CarrierFrequency");
    if (!frequency) return E_POINTER;
    *frequency = frequency_;
    return SIM_ANSWER(S_OK);
}
// A value put here replaces the one from SetChannel and is what get_CarrierFrequency returns until
// either is called again.
HRESULT STDMETHODCALLTYPE SimLocator::put_CarrierFrequency(LONG frequency) {
    SIM_ENTER("put_CarrierFrequency");
    frequency_ = frequency;
    return SIM_ANSWER(S_OK);
}
// Like the other unsimulated getters of this class, it leaves the output untouched, so a caller
// must not read it after the E_NOTIMPL.
HRESULT STDMETHODCALLTYPE SimLocator::get_InnerFEC(FECMethod*) {
    SIM_ENTER("get_InnerFEC");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_InnerFEC(FECMethod) {
    SIM_ENTER("put_InnerFEC");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_InnerFECRate(BinaryConvolutionCodeRate*) {
    SIM_ENTER("get_InnerFECRate");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_InnerFECRate(BinaryConvolutionCodeRate) {
    SIM_ENTER("put_InnerFECRate");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_OuterFEC(FECMethod*) {
    SIM_ENTER("get_OuterFEC");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_OuterFEC(FECMethod) {
    SIM_ENTER("put_OuterFEC");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_OuterFECRate(BinaryConvolutionCodeRate*) {
    SIM_ENTER("get_OuterFECRate");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_OuterFECRate(BinaryConvolutionCodeRate) {
    SIM_ENTER("put_OuterFECRate");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_Modulation(ModulationType*) {
    SIM_ENTER("get_Modulation");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_Modulation(ModulationType) {
    SIM_ENTER("put_Modulation");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_SymbolRate(LONG* rate) {
    SIM_ENTER("get_SymbolRate");
    if (!rate) return E_POINTER;
    *rate = symbolRate_;
    return SIM_ANSWER(S_OK);
}
HRESULT STDMETHODCALLTYPE SimLocator::put_SymbolRate(LONG rate) {
    SIM_ENTER("put_SymbolRate");
    symbolRate_ = rate;
    return SIM_ANSWER(S_OK);
}
HRESULT STDMETHODCALLTYPE SimLocator::Clone(ILocator**) {
    SIM_ENTER("Clone");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimLocator::get_SignalPolarisation(Polarisation* polarisation) {
    SIM_ENTER("get_SignalPolarisation");
    if (!polarisation) return E_POINTER;
    *polarisation = polarisation_;
    return SIM_ANSWER(S_OK);
}
HRESULT STDMETHODCALLTYPE SimLocator::put_SignalPolarisation(Polarisation polarisation) {
    SIM_ENTER("put_SignalPolarisation");
    polarisation_ = polarisation;
    return SIM_ANSWER(S_OK);
}
HRESULT STDMETHODCALLTYPE SimLocator::get_WestPosition(VARIANT_BOOL*) {
    SIM_ENTER("get_WestPosition");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_WestPosition(VARIANT_BOOL) {
    SIM_ENTER("put_WestPosition");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_OrbitalPosition(LONG*) {
    SIM_ENTER("get_OrbitalPosition");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_OrbitalPosition(LONG) {
    SIM_ENTER("put_OrbitalPosition");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_Azimuth(LONG*) {
    SIM_ENTER("get_Azimuth");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_Azimuth(LONG) {
    SIM_ENTER("put_Azimuth");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::get_Elevation(LONG*) {
    SIM_ENTER("get_Elevation");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimLocator::put_Elevation(LONG) {
    SIM_ENTER("put_Elevation");
    return E_NOTIMPL;
}

// Writes the fields directly instead of through the put_ methods, so a test's own setup doesn't
// pass for calls made by the plug-in.
void SimLocator::SetChannel(LONG frequency, LONG symbolRate, Polarisation polarisation) {
    frequency_ = frequency;
    symbolRate_ = symbolRate;
    polarisation_ = polarisation;
}

// ---------------------------------------------------------------------------
// SimComponents
// ---------------------------------------------------------------------------

SimComponents::SimComponents(std::string name) : FakeDispatch(std::move(name)) {}

HRESULT STDMETHODCALLTYPE SimComponents::QueryInterface(REFIID iid, void** result) {
    IComponents* components = static_cast<IComponents*>(this);
    return QueryTable(iid, result,
                      {{&__uuidof(IComponents), components}, {&__uuidof(IDispatch), components}});
}

HRESULT STDMETHODCALLTYPE SimComponents::get_Count(LONG* count) {
    SIM_ENTER("get_Count");
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(items_.size());
    return SIM_ANSWER(S_OK);
}
HRESULT STDMETHODCALLTYPE SimComponents::get__NewEnum(IEnumVARIANT**) {
    SIM_ENTER("get__NewEnum");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimComponents::EnumComponents(IEnumComponents**) {
    SIM_ENTER("EnumComponents");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimComponents::get_Item(VARIANT index, IComponent** component) {
    SIM_ENTER("get_Item");
    if (!component) return E_POINTER;
    *component = nullptr;
    // Takes VT_I4 alone and converts nothing: an index given as VT_I2 or VT_UI4 is a type
    // mismatch.
    if (V_VT(&index) != VT_I4) return DISP_E_TYPEMISMATCH;
    const LONG at = V_I4(&index);
    // Indices start at 0: with the single component of HostTuneRequest, 0 is found while -1 and 1
    // both give DISP_E_BADINDEX.
    if (at < 0 || static_cast<size_t>(at) >= items_.size()) return DISP_E_BADINDEX;
    if (SIM_NULL_OUT()) return SIM_ANSWER(S_OK);
    *component = items_[static_cast<size_t>(at)];
    // This reference is the caller's to release. The collection holds none of its own, so a
    // missing Release shows in the component's count.
    if (*component) (*component)->AddRef();
    return SIM_ANSWER(S_OK);
}

// The collection can't be changed through COM; tests fill it with Append.
HRESULT STDMETHODCALLTYPE SimComponents::Add(IComponent*, VARIANT*) {
    SIM_ENTER("Add");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimComponents::Remove(VARIANT) {
    SIM_ENTER("Remove");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimComponents::Clone(IComponents**) {
    SIM_ENTER("Clone");
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE SimComponents::put_Item(VARIANT, IComponent*) {
    SIM_ENTER("put_Item");
    return E_NOTIMPL;
}

// ---------------------------------------------------------------------------
// SimTuneRequest
// ---------------------------------------------------------------------------

SimTuneRequest::SimTuneRequest(ILocator* locator, IComponents* components, std::string name)
    : FakeDispatch(std::move(name)), locator_(locator), components_(components) {}

HRESULT STDMETHODCALLTYPE SimTuneRequest::QueryInterface(REFIID iid, void** result) {
    ITuneRequest* request = static_cast<ITuneRequest*>(this);
    return QueryTable(iid, result,
                      {{&__uuidof(ITuneRequest), request}, {&__uuidof(IDispatch), request}});
}

HRESULT STDMETHODCALLTYPE SimTuneRequest::get_TuningSpace(ITuningSpace**) {
    SIM_ENTER("get_TuningSpace");
    return E_NOTIMPL;
}

// A null collection, whether given to the constructor or forced by the test, still comes with
// S_OK, so the caller has to check the pointer as well as the result.
HRESULT STDMETHODCALLTYPE SimTuneRequest::get_Components(IComponents** components) {
    SIM_ENTER("get_Components");
    if (!components) return E_POINTER;
    *components = SIM_NULL_OUT() ? nullptr : components_;
    if (*components) (*components)->AddRef();
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTuneRequest::Clone(ITuneRequest**) {
    SIM_ENTER("Clone");
    return E_NOTIMPL;
}

// Works like get_Components: S_OK may come with a null locator, and a non-null one carries a
// reference for the caller.
HRESULT STDMETHODCALLTYPE SimTuneRequest::get_Locator(ILocator** locator) {
    SIM_ENTER("get_Locator");
    if (!locator) return E_POINTER;
    *locator = SIM_NULL_OUT() ? nullptr : locator_;
    if (*locator) (*locator)->AddRef();
    return SIM_ANSWER(S_OK);
}

// The new locator must outlive its use through this request. HostTuneRequest::Balanced keeps
// looking at its own locator member, not at one put here.
HRESULT STDMETHODCALLTYPE SimTuneRequest::put_Locator(ILocator* locator) {
    SIM_ENTER("put_Locator");
    // Not held by reference, like the constructor's locator.
    locator_ = locator;
    return SIM_ANSWER(S_OK);
}

// ---------------------------------------------------------------------------
// HostTuneRequest
// ---------------------------------------------------------------------------

HostTuneRequest::HostTuneRequest()
    : request(static_cast<ILocator*>(&locator), static_cast<IComponents*>(&components)) {
    // The request already holds pointers to locator and components, which are declared before it
    // and so are built earlier and destroyed later. The component becomes item 0 of the
    // collection.
    components.Append(static_cast<IComponent*>(&component));
    // A complete request on its own: a horizontal transponder on a universal
    // LNB, no switch, no motor.
    Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 0, 0, 0);
}

// Splits the values between the two objects that carry them: the first three go to the locator,
// the other five to the property component. Reference counts and recorded names are left alone, so
// one request can serve a series of tunes.
void HostTuneRequest::Set(LONG frequency, LONG symbolRate, Polarisation polarisation,
                          LONG lowFrequency, LONG highFrequency, LONG switchType, LONG lnbIndex,
                          LONG motorPosition) {
    locator.SetChannel(frequency, symbolRate, polarisation);
    component.SetTuneValues(lowFrequency, highFrequency, switchType, lnbIndex, motorPosition);
}

// Meant to be asked once the plug-in should have let go of everything. The four objects are
// checked by their own counts, the property objects through the component's total; a single missed
// Release on any of them gives false.
bool HostTuneRequest::Balanced() const {
    return locator.RefCount() == 0 && component.RefCount() == 0 && components.RefCount() == 0 &&
           request.RefCount() == 0 && component.OutstandingReferences() == 0;
}

}  // namespace sim
