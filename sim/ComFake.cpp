/*
 * Counts, answers and checks the calls made on fakes. A method passes through FakeObject::Enter,
 * which takes a number from the process-wide CallJournal and returns an Injection that settles
 * whether the method fails at once, changes its success code or hands out null. The journal's
 * injections aim at one numbered call, those in results_ at a method of one object. Reference
 * counting runs beside this: DoAddRef and DoRelease take no call number, but report use of a dead
 * object.
 */
#include "ComFake.h"

#include <climits>
#include <cstdio>

#include "HostContract.h"

namespace sim {

namespace {

// The first release gets 1, which leaves 0 to mean never released.
volatile LONG releaseClock = 0;

void PrintMisuse(const std::string& what) { fprintf(stderr, "fake misused: %s\n", what.c_str()); }

MisuseHandler misuseHandler = &PrintMisuse;

}  // namespace

MisuseHandler SetMisuseHandler(MisuseHandler handler) {
    const MisuseHandler previous = misuseHandler;
    misuseHandler = handler ? handler : &PrintMisuse;
    return previous;
}

void ReportMisuse(const std::string& what) { misuseHandler(what); }

CallJournal& CallJournal::Instance() {
    static CallJournal journal;
    return journal;
}

void CallJournal::Reset() {
    std::lock_guard<std::mutex> guard(lock_);
    calls_.clear();
    count_ = 0;
    // Call numbers start at 0, so -1 matches no call. keepNames_ is left alone: that choice
    // outlives a reset.
    answerIndex_ = -1;
    answerResult_ = S_OK;
    nullIndex_ = -1;
}

void CallJournal::AnswerCall(int index, HRESULT result) {
    std::lock_guard<std::mutex> guard(lock_);
    answerIndex_ = index;
    answerResult_ = result;
}

void CallJournal::NullOutCall(int index) {
    std::lock_guard<std::mutex> guard(lock_);
    nullIndex_ = index;
}

void CallJournal::KeepNames(bool keep) {
    std::lock_guard<std::mutex> guard(lock_);
    keepNames_ = keep;
    if (!keep) calls_.clear();
}

int CallJournal::CallCount() const {
    std::lock_guard<std::mutex> guard(lock_);
    return count_;
}

std::vector<std::string> CallJournal::Calls() const {
    std::lock_guard<std::mutex> guard(lock_);
    return calls_;
}

int CallJournal::IndexOf(const std::string& call, int occurrence) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (size_t i = 0; i < calls_.size(); ++i) {
        // occurrence falls only on a matching name, as && skips the decrement otherwise: in A, B,
        // A, asking for A with occurrence 1 gives 2. That place is the call's number only if names
        // were kept since the last Reset.
        if (calls_[i] == call && occurrence-- == 0) return static_cast<int>(i);
    }
    return -1;
}

Injection CallJournal::Enter(const std::string& call) {
    std::lock_guard<std::mutex> guard(lock_);
    // The count stops at INT_MAX instead of overflowing in a long-lived process.
    const int index = count_ < INT_MAX ? count_++ : count_;
    if (keepNames_) calls_.push_back(call);
    Injection injection;
    if (index == answerIndex_) {
        injection.answers = true;
        injection.result = answerResult_;
    }
    if (index == nullIndex_) injection.nullOut = true;
    return injection;
}

LONG FakeObject::NextReleaseOrder() { return InterlockedIncrement(&releaseClock); }

void FakeObject::ReportDeadCall(const char* method) const {
    ReportMisuse(name_ + "." + method + " called after its last reference was released");
}

ULONG FakeObject::DoAddRef() {
    if (Dead()) ReportDeadCall("AddRef");
    return static_cast<ULONG>(InterlockedIncrement(&refCount_));
}

// Once the count fell, an object whose owner holds it is touched no more, and
// one whose owner let go only to mark it dead: an owner that sees the count
// at 0 (and the object dead) may free it at once.
ULONG FakeObject::DoRelease() {
    if (Dead()) ReportDeadCall("Release");
    // Stamp and flag are taken while the caller's reference still keeps the object from being
    // freed.
    lastRelease_ = NextReleaseOrder();
    const bool ownerHolds = ownerHolds_ != 0;
    const LONG count = InterlockedDecrement(&refCount_);
    if (count == 0 && !ownerHolds) InterlockedExchange(&dead_, 1);
    return static_cast<ULONG>(count);
}

void FakeObject::LetGo() {
    InterlockedExchange(&ownerHolds_, 0);
    // With no reference outstanding, no later DoRelease would come to mark the object dead.
    if (refCount_ == 0) InterlockedExchange(&dead_, 1);
}

void FakeObject::SetResult(const std::string& method, HRESULT result) {
    std::lock_guard<std::mutex> guard(lock_);
    results_[method] = result;
}

void FakeObject::ClearResult(const std::string& method) {
    std::lock_guard<std::mutex> guard(lock_);
    results_.erase(method);
}

int FakeObject::CallsOf(const std::string& method) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = calls_.find(method);
    return found == calls_.end() ? 0 : found->second;
}

Injection FakeObject::Enter(const char* method) {
    // The journal comes first, so a call on a dead object still takes a number, though CallsOf
    // doesn't count it. The journal's lock is free again before lock_ is taken.
    Injection injection = CallJournal::Instance().Enter(name_ + "." + method);
    if (Dead()) {
        ReportDeadCall(method);
        injection.answers = true;
        injection.result = RPC_E_DISCONNECTED;
        return injection;
    }
    std::lock_guard<std::mutex> guard(lock_);
    ++calls_[method];
    // An answer aimed at this very call wins over the method's standing result.
    if (!injection.answers) {
        const auto set = results_.find(method);
        if (set != results_.end()) {
            injection.answers = true;
            injection.result = set->second;
        }
    }
    return injection;
}

HRESULT FakeObject::QueryTable(REFIID iid, void** result,
                               std::initializer_list<std::pair<const GUID*, void*>> table) {
    if (!result) return E_POINTER;
    *result = nullptr;
    // The out-pointer is already null here, so an injected failure leaves no stale pointer behind.
    SIM_ENTER("QueryInterface");
    // Succeeds without adding a reference, since the caller gets no pointer to release.
    if (SIM_NULL_OUT()) return S_OK;
    for (const auto& entry : table) {
        if (IsEqualGUID(iid, *entry.first) || IsEqualGUID(iid, contract::kIID_IUnknown)) {
            // IUnknown answers with the first interface: the identity.
            *result =
                IsEqualGUID(iid, contract::kIID_IUnknown) ? table.begin()->second : entry.second;
            DoAddRef();
            return SIM_ANSWER(S_OK);
        }
    }
    return E_NOINTERFACE;
}

}  // namespace sim
