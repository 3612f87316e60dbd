// The base of every test double and simulated device: a reference count the
// test can read, a result per method the test can set, and one journal of
// all calls in the process, so that a test can run an operation once to
// count its calls and then again with any single call failing.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// What a fake method is told to do on entry: answer a set result (any code)
// or hand out a null pointer.
struct Injection {
    bool answers = false;   // result was set for this call
    HRESULT result = S_OK;  // a failure code: answered at once, nothing done;
                            // a success code: answered once the call did its work
    bool nullOut = false;   // succeed, but hand out a null pointer

    bool Fails() const { return answers && FAILED(result); }
    // The call's own result, or the set success code when the call succeeded.
    HRESULT Answer(HRESULT own) const { return answers && SUCCEEDED(own) ? result : own; }
};

// Numbers every call made on any fake (from 0) and can make one of them fail.
class CallJournal {
public:
    static CallJournal& Instance();

    // Forgets the calls made and every injection.
    void Reset();
    // The call with this number answers result: a failure code at once, a
    // success code after doing its work.
    void AnswerCall(int index, HRESULT result);
    void FailCall(int index, HRESULT result) { AnswerCall(index, result); }
    // The call with this number succeeds but gives a null out-pointer
    // (only methods with an out-pointer honour it).
    void NullOutCall(int index);

    // Whether the calls' names are kept (the default). A long-lived process
    // outside the tests turns it off: the calls are still numbered.
    void KeepNames(bool keep);
    int CallCount() const;
    std::vector<std::string> Calls() const;  // "Object.Method", in order
    // The number of the occurrence-th call (from 0) named call; -1 if none.
    int IndexOf(const std::string& call, int occurrence) const;

    Injection Enter(const std::string& call);

private:
    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    int count_ = 0;
    bool keepNames_ = true;
    int answerIndex_ = -1;
    HRESULT answerResult_ = S_OK;
    int nullIndex_ = -1;
};

// A fake used in a way no real object survives: called after its last
// reference was released. Reported to the handler (by default: printed to
// stderr); the test kit makes each report fail the running test.
using MisuseHandler = void (*)(const std::string& what);
// Installs handler (null: the default) and answers the one it replaces.
MisuseHandler SetMisuseHandler(MisuseHandler handler);
void ReportMisuse(const std::string& what);

// Reference count and per-method results shared by every fake. Fakes never
// delete themselves: their owner (the test, or the fake that hands them out)
// keeps the memory and checks the count at the end.
//
// The owner also stands for one reference of its own, not counted in
// RefCount(): while it holds it, the count may come back to 0 and rise
// again. Once it lets go (LetGo, or at once for objects made for a caller
// alone, such as a pin enumerator), the object is dead when the count
// reaches 0, as a real one is destroyed then: every later call fails with
// RPC_E_DISCONNECTED and is reported as misuse, AddRef and Release included.
class FakeObject {
public:
    explicit FakeObject(std::string name) : name_(std::move(name)) {}
    FakeObject(const FakeObject&) = delete;
    FakeObject& operator=(const FakeObject&) = delete;
    virtual ~FakeObject() = default;

    const std::string& Name() const { return name_; }
    LONG RefCount() const { return refCount_; }
    // When this object was last released, on one clock shared by every fake
    // (0: never), so a test can tell which of two objects was let go first.
    LONG LastReleaseOrder() const { return lastRelease_; }

    // The owner lets go of its own reference: from now on the object lives
    // only while others hold it (dead at once when nobody does).
    void LetGo();
    bool Dead() const { return dead_ != 0; }

    // Every later call of method (by its plain name, e.g. "QueryDirection")
    // answers result, whatever code it is: a failure code at once with
    // nothing done, a success code (S_OK, S_FALSE, one of the driver's own)
    // in place of the method's own success. ClearResult undoes it.
    void SetResult(const std::string& method, HRESULT result);
    void ClearResult(const std::string& method);
    // How often method was called on this object.
    int CallsOf(const std::string& method) const;

protected:
    ULONG DoAddRef();
    ULONG DoRelease();

    // Journal, then the injected result, then this object's setting; a dead
    // object answers RPC_E_DISCONNECTED.
    Injection Enter(const char* method);

    // QueryInterface over a table of (iid, interface pointer); AddRefs on a
    // match, nulls the result otherwise. Honours "QueryInterface" settings.
    HRESULT QueryTable(REFIID iid, void** result,
                       std::initializer_list<std::pair<const GUID*, void*>> table);

private:
    static LONG NextReleaseOrder();
    void ReportDeadCall(const char* method) const;

    std::string name_;
    volatile LONG refCount_ = 0;
    volatile LONG lastRelease_ = 0;
    volatile LONG ownerHolds_ = 1;
    volatile LONG dead_ = 0;
    mutable std::mutex lock_;
    std::map<std::string, HRESULT> results_;
    std::map<std::string, int> calls_;
};

}  // namespace sim

// Returns the injected failure from a fake method at once.
#define SIM_ENTER(method)                              \
    const ::sim::Injection injection_ = Enter(method); \
    if (injection_.Fails()) return injection_.result
// What a fake method that entered with SIM_ENTER answers for its own result.
#define SIM_ANSWER(own) (injection_.Answer(own))
// True when the call was told to hand out a null pointer.
#define SIM_NULL_OUT() (injection_.nullOut)
