/*
 * Simulates the tuner card's side of a filter graph: the graph, the tuner filter, its pins and the
 * driver's property set. A caller finds the filter in FakeGraph by name, walks the pins with a
 * SimPinEnumerator and asks a pin for IKsPropertySet, which leads to that pin's SimDriver.
 * Requests end in SimDriver::Get, which checks them, applies the failures a test has set up,
 * records the call and tells the listener. The filter owns its pins and the enumerators it makes,
 * while the graph holds a counted reference on each filter added to it. The driver's records,
 * refusals and listener are shared under callsLock_.
 */
#include "SimTuner.h"

#include <vfwmsgs.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace sim {

namespace {

// A class id for the simulated filter, so GetClassID has something to say.
constexpr CLSID kCLSID_SimTunerFilter = {
    0x5E1D7A41, 0x2B7C, 0x4C6A, {0x9A, 0x21, 0x3F, 0x64, 0x0B, 0x8E, 0x17, 0xC2}};

// Recorded as returnedPreset or supportPreset when the caller passed no pointer to read a preset
// from.
constexpr DWORD kNoOutPointer = 0xFFFFFFFF;

// The record of a Get or Set: its property, both sizes and the bytes of its
// block (never read past a block, whatever size the caller claims).
DriverCall BlockCall(DriverCall::Kind kind, REFGUID set, DWORD id, LPVOID instance,
                     DWORD instanceSize, LPVOID data, DWORD dataSize) {
    DriverCall call;
    call.kind = kind;
    call.atMs = CallClockMs();
    call.set = set;
    call.id = id;
    call.instanceSize = instanceSize;
    call.dataSize = dataSize;
    // Two null pointers compare equal but are no block, hence the first test.
    call.sameBlock = instance != nullptr && instance == data;
    if (instance) {
        const BYTE* bytes = static_cast<const BYTE*>(instance);
        // A claimed size of 4096 copies 188 bytes and a claimed size of 10 copies 10, so a
        // recorded block can be shorter than a full one; Decode then reads the rest as zero.
        call.block.assign(bytes, bytes + std::min<size_t>(instanceSize, contract::kBlockSize));
    }
    return call;
}

// The one property the driver has: property 0 of its vendor set.
HRESULT CheckProperty(REFGUID set, DWORD id) {
    // The set is judged before the id, so a call wrong in both is answered with
    // E_PROP_SET_UNSUPPORTED.
    if (!IsEqualGUID(set, contract::kTunerExtSet)) return E_PROP_SET_UNSUPPORTED;
    if (id != contract::kTunerExtProperty) return E_PROP_ID_UNSUPPORTED;
    return S_OK;
}

std::string NameOfPin(const std::string& filter, size_t index) {
    return filter + ".Pin" + std::to_string(index);
}

// A CoTaskMem copy of text, as IPin::QueryId hands it out.
LPWSTR TaskMemCopy(const std::wstring& text) {
    // The terminator is counted too: a name of 4 characters takes 10 bytes with the platform's
    // two-byte wchar_t. The receiver frees the copy with CoTaskMemFree.
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    auto copy = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (copy) memcpy(copy, text.c_str(), bytes);
    return copy;
}

void CopyName(WCHAR* target, size_t capacity, const std::wstring& name) {
    // One place is kept for the terminator, so a capacity of 128 takes at most 127 characters and
    // a longer name is cut. The capacity must be at least 1, as 0 - 1 would wrap to a huge length.
    const size_t length = std::min(name.size(), capacity - 1);
    memcpy(target, name.data(), length * sizeof(WCHAR));
    target[length] = L'\0';
}

}  // namespace

// ---------------------------------------------------------------------------
// SimDriver
// ---------------------------------------------------------------------------

SimDriver::SimDriver(std::string name) : FakeObject(std::move(name)) {}

HRESULT STDMETHODCALLTYPE SimDriver::QueryInterface(REFIID iid, void** result) {
    return QueryTable(iid, result, {{&IID_IKsPropertySet, static_cast<IKsPropertySet*>(this)}});
}

// The order of the checks decides the error when several things are wrong: property, null
// pointers, sizes, then the shared block. A foreign set with null pointers therefore answers
// E_PROP_SET_UNSUPPORTED, not E_POINTER.
HRESULT SimDriver::CheckGet(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                            DWORD dataSize) const {
    const HRESULT property = CheckProperty(set, id);
    if (FAILED(property)) return property;
    if (!instance || !data) return E_POINTER;
    if (instanceSize != contract::kBlockSize || dataSize != contract::kBlockSize) {
        return E_INVALIDARG;
    }
    // The driver reads the request from the instance data and answers into
    // the property data: the card's driver insists that both are the block.
    if (instance != data) return E_INVALIDARG;
    return S_OK;
}

// The answer is settled by the first of these that applies: a failure injected for this call, a
// failed CheckGet, a pending refusal, then failureAfterBus_. carriedOut is kept apart from the
// result, because a request can take effect and still be reported to the caller as failed.
HRESULT STDMETHODCALLTYPE SimDriver::Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                         LPVOID data, DWORD dataSize, DWORD* returned) {
    const Injection injection = Enter("Get");
    DriverCall call =
        BlockCall(DriverCall::Kind::Get, set, id, instance, instanceSize, data, dataSize);
    // Read now, because a successful call overwrites the caller's variable further down.
    call.returnedPreset = returned ? *returned : kNoOutPointer;

    HRESULT result = injection.Fails() ? injection.result
                                       : CheckGet(set, id, instance, instanceSize, data, dataSize);
    call.carriedOut = SUCCEEDED(result);

    void (*listener)(void*, const DriverBlock&) = nullptr;
    void* context = nullptr;
    {
        // Taking a refusal and appending the record share one lock, so with several threads the
        // records stand in the order in which the refusals were used up. The refusal pointer leads
        // into refusals_ and is read only while the lock is held.
        std::lock_guard<std::mutex> guard(callsLock_);
        // A request that already failed uses up no refusal, so a count set with RefuseNext is
        // spent on well-formed requests only.
        const Refusal* refusal = call.carriedOut ? TakeRefusalLocked(call.block) : nullptr;
        if (refusal) {
            // With afterBus the caller gets the failure, yet the request counts as carried out and
            // the listener still hears of it.
            call.carriedOut = refusal->afterBus;
            result = refusal->failure;
        } else if (call.carriedOut) {
            // failureAfterBus_ leaves carriedOut true, so the listener is told in this case as
            // well.
            result = FAILED(failureAfterBus_) ? failureAfterBus_ : injection.Answer(result);
        }
        call.result = result;
        AppendLocked(call);
        // The listener is copied here and called after the lock is released: callsLock_ is not
        // recursive, so a listener that calls Calls() or RefuseNext() would otherwise block on it.
        listener = listener_;
        context = listenerContext_;
    }
    if (SUCCEEDED(result) && returned) *returned = dataSize;
    if (call.carriedOut && listener) listener(context, DriverBlock::Decode(call.block));
    return result;
}

HRESULT STDMETHODCALLTYPE SimDriver::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
    const Injection injection = Enter("QuerySupported");
    DriverCall call;
    call.kind = DriverCall::Kind::QuerySupported;
    call.atMs = CallClockMs();
    call.set = set;
    call.id = id;
    // The caller's value is kept before support_ can replace it.
    call.supportPreset = support ? *support : kNoOutPointer;

    HRESULT result = injection.Fails() ? injection.result : CheckProperty(set, id);
    // The null check comes after the property check, so an unsupported property is reported as
    // such even without an out pointer.
    if (SUCCEEDED(result) && !support) result = E_POINTER;
    if (SUCCEEDED(result)) *support = support_;
    result = injection.Answer(result);
    call.result = result;
    Record(call);
    return result;
}

// The card's driver takes every request through Get; Set is refused (unless
// told to answer otherwise) and recorded so that a test sees any attempt.
HRESULT STDMETHODCALLTYPE SimDriver::Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                         LPVOID data, DWORD dataSize) {
    const Injection injection = Enter("Set");
    DriverCall call =
        BlockCall(DriverCall::Kind::Set, set, id, instance, instanceSize, data, dataSize);
    // An answer set by the test is returned as it stands, success included. No CheckGet, refusal
    // or listener comes into it, unlike in Get.
    call.result = injection.answers ? injection.result : E_PROP_ID_UNSUPPORTED;
    Record(call);
    return call.result;
}

void SimDriver::Record(const DriverCall& call) {
    std::lock_guard<std::mutex> guard(callsLock_);
    AppendLocked(call);
}

// The caller must hold callsLock_; neither this method nor TrimLocked takes it.
void SimDriver::AppendLocked(const DriverCall& call) {
    calls_.push_back(call);
    TrimLocked();
}

void SimDriver::TrimLocked() {
    // A limit of 0 keeps all records. Otherwise the oldest go first: with a limit of 3 and 5
    // records, the first 2 are erased.
    if (callLimit_ == 0 || calls_.size() <= callLimit_) return;
    calls_.erase(calls_.begin(), calls_.end() - static_cast<std::ptrdiff_t>(callLimit_));
}

void SimDriver::SetCallLimit(size_t limit) {
    std::lock_guard<std::mutex> guard(callsLock_);
    callLimit_ = limit;
    // A lower limit takes effect at once, not at the next call.
    TrimLocked();
}

// Hands out a copy, so the caller can walk the records without the lock while further requests
// arrive.
std::vector<DriverCall> SimDriver::Calls() const {
    std::lock_guard<std::mutex> guard(callsLock_);
    return calls_;
}

// Goes by the result the caller saw, not by carriedOut: a request that was reported as failed
// after the bus is not in the list.
std::vector<DriverBlock> SimDriver::SentBlocks() const {
    std::vector<DriverBlock> blocks;
    for (const DriverCall& call : Calls()) {
        if (call.kind != DriverCall::Kind::Get || FAILED(call.result)) continue;
        blocks.push_back(DriverBlock::Decode(call.block));
    }
    return blocks;
}

// Includes the Get calls that failed or were refused; one made without instance data appears as an
// empty entry.
std::vector<std::vector<BYTE>> SimDriver::OfferedBytes() const {
    std::vector<std::vector<BYTE>> offered;
    for (const DriverCall& call : Calls()) {
        if (call.kind == DriverCall::Kind::Get) offered.push_back(call.block);
    }
    return offered;
}

// Empties the records alone; pending refusals, failureAfterBus_, the limit and the listener stay
// as set.
void SimDriver::ClearCalls() {
    std::lock_guard<std::mutex> guard(callsLock_);
    calls_.clear();
}

// Stays in force for each later request until it is replaced. A success code such as S_OK turns it
// off, because Get looks at it only when it is a failure.
void SimDriver::SetFailureAfterBus(HRESULT failure) {
    std::lock_guard<std::mutex> guard(callsLock_);
    failureAfterBus_ = failure;
}

// There is one slot per kind, and a new call replaces it instead of adding to it: a count of 2
// followed by a count of 1 for the same kind refuses one request. A count of 0 cancels the
// refusal.
void SimDriver::RefuseNext(BlockKind kind, unsigned count, HRESULT failure, bool afterBus) {
    std::lock_guard<std::mutex> guard(callsLock_);
    Refusal& refusal = refusals_[static_cast<size_t>(kind)];
    refusal.count = count;
    refusal.failure = failure;
    refusal.afterBus = afterBus;
}

// Needs callsLock_ held, and the returned pointer must not be used once it is released. A command
// outside the three known ones can only meet a refusal set for Any.
const SimDriver::Refusal* SimDriver::TakeRefusalLocked(const std::vector<BYTE>& block) {
    BlockKind kind = BlockKind::Any;
    switch (DriverBlock::Decode(block).command) {
        case contract::kCommandValue:
            kind = BlockKind::Value;
            break;
        case contract::kCommandSwitch:
            kind = BlockKind::Switch;
            break;
        case contract::kCommandDiseqc:
            kind = BlockKind::Diseqc;
            break;
        default:
            break;
    }
    // The slot of the request's own kind is used up before the general one. With one refusal set
    // for Value and one for Any, the first value request takes the former and the second takes the
    // latter.
    for (const BlockKind taker : {kind, BlockKind::Any}) {
        Refusal& refusal = refusals_[static_cast<size_t>(taker)];
        if (refusal.count > 0) {
            --refusal.count;
            return &refusal;
        }
    }
    return nullptr;
}

// Function and context change together under the lock, so Get never pairs a new function with an
// old context. A Get that has already left its locked part may still call the former listener, so
// the old context must outlive the calls under way.
void SimDriver::SetListener(void (*listener)(void* context, const DriverBlock& block),
                            void* context) {
    std::lock_guard<std::mutex> guard(callsLock_);
    listener_ = listener;
    listenerContext_ = context;
}

// ---------------------------------------------------------------------------
// SimPin
// ---------------------------------------------------------------------------

SimPin::SimPin(SimTunerFilter& filter, const PinConfig& config, std::string name)
    : FakeObject(name), filter_(filter), config_(config), driver_(name + ".Driver") {}

// The property set belongs to driver_, an object with its own reference count. A caller's Release
// on that pointer therefore counts against the driver and not against the pin, and
// OutstandingReferences adds up both.
HRESULT STDMETHODCALLTYPE SimPin::QueryInterface(REFIID iid, void** result) {
    if (!IsEqualGUID(iid, IID_IKsPropertySet)) {
        return QueryTable(iid, result, {{&IID_IPin, static_cast<IPin*>(this)}});
    }
    if (!result) return E_POINTER;
    *result = nullptr;
    SIM_ENTER("QueryInterface");
    // Lets a test have the query succeed with a null pointer; it comes before the hasDriver check,
    // so it also works on a pin without a driver.
    if (SIM_NULL_OUT()) return SIM_ANSWER(S_OK);
    if (!config_.hasDriver) return E_NOINTERFACE;
    driver_.AddRef();
    *result = static_cast<IKsPropertySet*>(&driver_);
    return SIM_ANSWER(S_OK);
}

// The pins carry no media, so connecting is not implemented, and the connection queries below
// answer as for a pin that was never connected.
HRESULT STDMETHODCALLTYPE SimPin::Connect(IPin*, const AM_MEDIA_TYPE*) {
    SIM_ENTER("Connect");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimPin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) {
    SIM_ENTER("ReceiveConnection");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimPin::Disconnect() {
    SIM_ENTER("Disconnect");
    return SIM_ANSWER(S_FALSE);  // never connected
}

HRESULT STDMETHODCALLTYPE SimPin::ConnectedTo(IPin** pin) {
    if (pin) *pin = nullptr;
    SIM_ENTER("ConnectedTo");
    return pin ? VFW_E_NOT_CONNECTED : E_POINTER;
}

HRESULT STDMETHODCALLTYPE SimPin::ConnectionMediaType(AM_MEDIA_TYPE*) {
    SIM_ENTER("ConnectionMediaType");
    return VFW_E_NOT_CONNECTED;
}

HRESULT STDMETHODCALLTYPE SimPin::QueryPinInfo(PIN_INFO* info) {
    SIM_ENTER("QueryPinInfo");
    if (!info) return E_POINTER;
    // PIN_INFO hands out a counted reference: the caller has to release pFilter, or the filter's
    // count stays too high.
    info->pFilter = &filter_;
    filter_.AddRef();
    info->dir = config_.direction;
    CopyName(info->achName, MAX_PIN_NAME, config_.name);
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPin::QueryDirection(PIN_DIRECTION* direction) {
    SIM_ENTER("QueryDirection");
    if (!direction) return E_POINTER;
    *direction = config_.direction;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPin::QueryId(LPWSTR* id) {
    if (id) *id = nullptr;
    SIM_ENTER("QueryId");
    if (!id) return E_POINTER;
    *id = TaskMemCopy(config_.name);
    // A failed allocation leaves *id null and becomes E_OUTOFMEMORY.
    return SIM_ANSWER(*id ? S_OK : E_OUTOFMEMORY);
}

HRESULT STDMETHODCALLTYPE SimPin::QueryAccept(const AM_MEDIA_TYPE*) {
    SIM_ENTER("QueryAccept");
    return SIM_ANSWER(S_FALSE);
}

HRESULT STDMETHODCALLTYPE SimPin::EnumMediaTypes(IEnumMediaTypes** types) {
    if (types) *types = nullptr;
    SIM_ENTER("EnumMediaTypes");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE SimPin::QueryInternalConnections(IPin**, ULONG*) {
    SIM_ENTER("QueryInternalConnections");
    return E_NOTIMPL;
}

// The streaming notifications are accepted without any effect, as there is no data to end or to
// flush.
HRESULT STDMETHODCALLTYPE SimPin::EndOfStream() {
    SIM_ENTER("EndOfStream");
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPin::BeginFlush() {
    SIM_ENTER("BeginFlush");
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPin::EndFlush() {
    SIM_ENTER("EndFlush");
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPin::NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) {
    SIM_ENTER("NewSegment");
    return SIM_ANSWER(S_OK);
}

// ---------------------------------------------------------------------------
// SimPinEnumerator
// ---------------------------------------------------------------------------

SimPinEnumerator::SimPinEnumerator(SimTunerFilter& filter, std::string name, size_t position)
    : FakeObject(std::move(name)), filter_(filter), position_(position) {}

HRESULT STDMETHODCALLTYPE SimPinEnumerator::QueryInterface(REFIID iid, void** result) {
    return QueryTable(iid, result, {{&IID_IEnumPins, static_cast<IEnumPins*>(this)}});
}

HRESULT STDMETHODCALLTYPE SimPinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
    if (fetched) *fetched = 0;
    SIM_ENTER("Next");
    if (!pins) return E_POINTER;
    // With more than one pin asked for, the caller could not tell how many it got without the
    // count.
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (SIM_NULL_OUT()) {
        // Success with null pins: *fetched stays 0 and the position does not move.
        for (ULONG i = 0; i < count; ++i) pins[i] = nullptr;
        return SIM_ANSWER(S_OK);
    }
    ULONG handed = 0;
    // Each pin is handed out with a reference for the caller. With 3 pins, position 2 and a count
    // of 2, one pin is handed out, *fetched becomes 1 and the call answers with enumeratorEnd_.
    while (handed < count && position_ < filter_.pins_.size()) {
        SimPin* pin = filter_.pins_[position_++].get();
        pin->AddRef();
        pins[handed++] = pin;
    }
    if (fetched) *fetched = handed;
    if (handed == count) return SIM_ANSWER(S_OK);
    // The end of the list: S_FALSE, or the failure the test asked for.
    return SIM_ANSWER(filter_.enumeratorEnd_);
}

HRESULT STDMETHODCALLTYPE SimPinEnumerator::Skip(ULONG count) {
    SIM_ENTER("Skip");
    // The inner minimum keeps the unsigned subtraction from wrapping. With 3 pins and position 1,
    // 2 are left, so Skip(5) stops at position 3 and answers S_FALSE.
    const size_t left = filter_.pins_.size() - std::min(position_, filter_.pins_.size());
    position_ += std::min<size_t>(count, left);
    return SIM_ANSWER(count <= left ? S_OK : S_FALSE);
}

HRESULT STDMETHODCALLTYPE SimPinEnumerator::Reset() {
    SIM_ENTER("Reset");
    position_ = 0;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimPinEnumerator::Clone(IEnumPins** copy) {
    if (copy) *copy = nullptr;
    SIM_ENTER("Clone");
    if (!copy) return E_POINTER;
    // The copy starts at this enumerator's current position and moves independently from there.
    SimPinEnumerator* clone = filter_.NewEnumerator(position_);
    clone->AddRef();
    clone->LetGo();  // made for the caller alone
    *copy = clone;
    return SIM_ANSWER(S_OK);
}

// ---------------------------------------------------------------------------
// SimTunerFilter
// ---------------------------------------------------------------------------

SimTunerFilter::SimTunerFilter() : SimTunerFilter(std::vector<PinConfig>{PinConfig{}}) {}

// Pins are named by their index, as in "Tuner.Pin0" for a filter named "Tuner", and that pin's
// driver becomes "Tuner.Pin0.Driver". Each pin refers back to this filter, so the filter has to
// stay at its address.
SimTunerFilter::SimTunerFilter(const std::vector<PinConfig>& pins, std::string name)
    : FakeObject(std::move(name)) {
    for (size_t i = 0; i < pins.size(); ++i) {
        pins_.push_back(std::make_unique<SimPin>(*this, pins[i], NameOfPin(Name(), i)));
    }
}

SimTunerFilter::~SimTunerFilter() = default;

SimPinEnumerator* SimTunerFilter::NewEnumerator(size_t position) {
    // The lock covers both reading the size and appending, so two threads can't give the same
    // number. The returned pointer survives growth of the vector, which moves only the owning
    // pointers.
    std::lock_guard<std::mutex> guard(enumeratorsLock_);
    const std::string name = Name() + ".Enum" + std::to_string(enumerators_.size());
    enumerators_.push_back(std::make_unique<SimPinEnumerator>(*this, name, position));
    return enumerators_.back().get();
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::QueryInterface(REFIID iid, void** result) {
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer serves
    // all three ids.
    IBaseFilter* self = this;
    return QueryTable(iid, result,
                      {{&IID_IBaseFilter, self}, {&IID_IMediaFilter, self}, {&IID_IPersist, self}});
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::GetClassID(CLSID* id) {
    SIM_ENTER("GetClassID");
    if (!id) return E_POINTER;
    *id = kCLSID_SimTunerFilter;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::Stop() {
    SIM_ENTER("Stop");
    state_ = State_Stopped;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::Pause() {
    SIM_ENTER("Pause");
    state_ = State_Paused;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::Run(REFERENCE_TIME) {
    SIM_ENTER("Run");
    state_ = State_Running;
    return SIM_ANSWER(S_OK);
}

// Stop, Pause and Run take effect at once, so there is no transition to wait for and the timeout
// is ignored.
HRESULT STDMETHODCALLTYPE SimTunerFilter::GetState(DWORD, FILTER_STATE* state) {
    SIM_ENTER("GetState");
    if (!state) return E_POINTER;
    *state = state_;
    return SIM_ANSWER(S_OK);
}

// The tuner keeps no clock: it has no stream to time.
HRESULT STDMETHODCALLTYPE SimTunerFilter::SetSyncSource(IReferenceClock*) {
    SIM_ENTER("SetSyncSource");
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::GetSyncSource(IReferenceClock** clock) {
    if (clock) *clock = nullptr;
    SIM_ENTER("GetSyncSource");
    // Success with a null clock means that the filter has none, whatever was passed to
    // SetSyncSource.
    return clock ? S_OK : E_POINTER;
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::EnumPins(IEnumPins** pins) {
    if (pins) *pins = nullptr;
    SIM_ENTER("EnumPins");
    if (!pins) return E_POINTER;
    // Lets a test see how a caller copes with success and no enumerator.
    if (SIM_NULL_OUT()) return SIM_ANSWER(S_OK);
    SimPinEnumerator* enumerator = NewEnumerator(0);
    enumerator->AddRef();
    enumerator->LetGo();  // made for the caller alone
    *pins = enumerator;
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::FindPin(LPCWSTR id, IPin** pin) {
    if (pin) *pin = nullptr;
    SIM_ENTER("FindPin");
    if (!id || !pin) return E_POINTER;
    for (const auto& candidate : pins_) {
        // This is the same name that QueryId hands out, so an id from there leads back to its pin.
        // If several pins share a name, the first is returned.
        if (candidate->Config().name == id) {
            candidate->AddRef();
            *pin = candidate.get();
            return SIM_ANSWER(S_OK);
        }
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::QueryFilterInfo(FILTER_INFO* info) {
    SIM_ENTER("QueryFilterInfo");
    if (!info) return E_POINTER;
    // The name is the one given when joining the graph, not the filter's Name(); it is empty while
    // the filter is in no graph.
    CopyName(info->achName, MAX_FILTER_NAME, joinedName_);
    info->pGraph = graph_;
    // The caller receives a reference on the graph and must release it; outside a graph pGraph is
    // null.
    if (graph_) graph_->AddRef();
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
    SIM_ENTER("JoinFilterGraph");
    // No reference is taken on the graph. The graph already holds one on the filter, and a second
    // one back would keep both alive forever. Leaving the graph passes null for both arguments,
    // which also clears the name.
    graph_ = graph;
    joinedName_ = name ? name : L"";
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE SimTunerFilter::QueryVendorInfo(LPWSTR* info) {
    if (info) *info = nullptr;
    SIM_ENTER("QueryVendorInfo");
    return E_NOTIMPL;
}

SimDriver& SimTunerFilter::Driver() {
    for (const auto& pin : pins_) {
        if (pin->Config().hasDriver) return pin->Driver();
    }
    // Without any driver pin this is the driver that the first pin refuses to hand out, so a test
    // can confirm that it got no calls. The filter must have at least one pin, as front() is
    // undefined on an empty list.
    return pins_.front()->Driver();
}

// Adds up the counts of pins, drivers and enumerators; a pin held once and its driver held twice
// give 3. The filter's own count is not part of the sum.
LONG SimTunerFilter::OutstandingReferences() const {
    LONG held = 0;
    for (const auto& pin : pins_) held += pin->RefCount() + pin->Driver().RefCount();
    std::lock_guard<std::mutex> guard(enumeratorsLock_);
    for (const auto& enumerator : enumerators_) held += enumerator->RefCount();
    return held;
}

// ---------------------------------------------------------------------------
// FakeGraph
// ---------------------------------------------------------------------------

FakeGraph::FakeGraph(std::string name) : FakeObject(std::move(name)) {}

// Gives back the references on filters that are still in the graph.
FakeGraph::~FakeGraph() { Clear(); }

HRESULT STDMETHODCALLTYPE FakeGraph::QueryInterface(REFIID iid, void** result) {
    return QueryTable(iid, result, {{&IID_IFilterGraph, static_cast<IFilterGraph*>(this)}});
}

HRESULT STDMETHODCALLTYPE FakeGraph::AddFilter(IBaseFilter* filter, LPCWSTR name) {
    SIM_ENTER("AddFilter");
    if (!filter) return E_POINTER;
    const std::wstring joined = name ? name : L"";
    for (const Entry& entry : filters_) {
        // A missing name counts as an empty one, so a second unnamed filter is refused as a
        // duplicate.
        if (entry.name == joined) return VFW_E_DUPLICATE_NAME;
    }
    // The filter joins before its reference is taken and its entry is made, so when it refuses
    // there is nothing to undo.
    const HRESULT joinedGraph = filter->JoinFilterGraph(this, joined.c_str());
    if (FAILED(joinedGraph)) return joinedGraph;
    filter->AddRef();
    filters_.push_back({filter, joined});
    return SIM_ANSWER(S_OK);
}

HRESULT STDMETHODCALLTYPE FakeGraph::RemoveFilter(IBaseFilter* filter) {
    SIM_ENTER("RemoveFilter");
    for (auto entry = filters_.begin(); entry != filters_.end(); ++entry) {
        if (entry->filter != filter) continue;
        // Erasing ends the iterator's validity, so the lines below use the parameter. Release
        // comes last, because the graph's reference may be what keeps the filter alive during
        // JoinFilterGraph.
        filters_.erase(entry);
        filter->JoinFilterGraph(nullptr, nullptr);
        filter->Release();
        return SIM_ANSWER(S_OK);
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE FakeGraph::EnumFilters(IEnumFilters** filters) {
    if (filters) *filters = nullptr;
    SIM_ENTER("EnumFilters");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeGraph::FindFilterByName(LPCWSTR name, IBaseFilter** filter) {
    if (filter) *filter = nullptr;
    SIM_ENTER("FindFilterByName");
    if (!name || !filter) return E_POINTER;
    if (SIM_NULL_OUT()) return SIM_ANSWER(S_OK);
    for (const Entry& entry : filters_) {
        if (entry.name != name) continue;
        // The match is exact, including case, and the caller must release the filter it gets.
        entry.filter->AddRef();
        *filter = entry.filter;
        return SIM_ANSWER(S_OK);
    }
    return VFW_E_NOT_FOUND;
}

HRESULT STDMETHODCALLTYPE FakeGraph::ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) {
    SIM_ENTER("ConnectDirect");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeGraph::Reconnect(IPin*) {
    SIM_ENTER("Reconnect");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeGraph::Disconnect(IPin*) {
    SIM_ENTER("Disconnect");
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE FakeGraph::SetDefaultSyncSource() {
    SIM_ENTER("SetDefaultSyncSource");
    return SIM_ANSWER(S_OK);
}

void FakeGraph::Clear() {
    std::vector<Entry> dropped;
    // The list is emptied before any filter is called, so a filter that calls back into the graph
    // finds it already empty, and a second Clear releases nothing twice.
    dropped.swap(filters_);
    for (const Entry& entry : dropped) {
        entry.filter->JoinFilterGraph(nullptr, nullptr);
        entry.filter->Release();
    }
}

double CallClockMs() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    // Computing in double avoids integer overflow in the multiplication by 1000. At 10,000,000
    // ticks a second, 25,000,000 ticks give 2500 ms; only differences between two readings are
    // meaningful.
    return static_cast<double>(now.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

}  // namespace sim
