// One object shared by several host threads: a user interface storing and
// listing positions while a tuning thread zaps and another attaches and
// detaches the graph. Nothing crashes, every reference comes back, every
// store that succeeded is in the file once with a number of its own, and a
// detach waits for a driver call that is under way.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "ThreadsAtOnce.h"

namespace {

using support::ComPtr;

constexpr int kThreads = 8;
// Each thread reaches a given case every twelfth round, so 33 or 34 times in 400 rounds. That is
// more than twice its 15 names and leaves turns over for stores that are refused.
constexpr int kRounds = 400;
constexpr int kNamesPerThread = 15;  // 120 in all, within the positioner's 127 numbers
constexpr char kPositionFile[] = "MotorPosition.ini";
constexpr char kSection[] = "Position";

// Thread and index together make the name unique, as in "Thread 7 sat 14". It must hold no comma,
// because PositionsInFile cuts an entry at its first one.
std::string NameOf(int thread, int index) {
    char name[32];
    snprintf(name, sizeof name, "Thread %d sat %d", thread, index);
    return name;
}

// Every stored position as a fresh object (the next host) lists it.
std::map<std::string, LONG> PositionsOfANewObject() {
    std::map<std::string, LONG> result;
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
    LONG count = 0;
    EXPECT_EQ(diseqc->GetPositionCount(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        EXPECT_EQ(diseqc->GetPositionName(static_cast<ULONG>(i), name, sizeof name), S_OK);
        LONG number = 0;
        // Each listed name is looked up again, so the listing and the search have to agree on it.
        EXPECT_EQ(diseqc->FindPosition(name, &number), S_OK);
        EXPECT_EQ(result.count(name), 0u) << "listed twice: " << name;
        result[name] = number;
    }
    return result;
}

// The entries of the file as a host reads it through the profile functions.
std::map<std::string, LONG> PositionsInFile(const std::string& path) {
    std::map<std::string, LONG> result;
    // Key 0 holds the number of entries and keys 1 up to that number hold "name,number". A missing
    // file or key gives 0 and so an empty map.
    const UINT count = GetPrivateProfileIntA(kSection, "0", 0, path.c_str());
    for (UINT k = 1; k <= count; ++k) {
        char key[16];
        snprintf(key, sizeof key, "%u", k);
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA(kSection, key, "", value, MAX_PATH, path.c_str());
        std::string entry = value;
        const size_t comma = entry.find(',');
        EXPECT_NE(comma, std::string::npos) << "key " << k << ": " << entry;
        // Without a comma there is no number to read, and npos + 1 would wrap to the start of the
        // entry. "Hot Bird,2" splits at index 8 into "Hot Bird" and 2.
        if (comma == std::string::npos) continue;
        const std::string name = entry.substr(0, comma);
        EXPECT_EQ(result.count(name), 0u) << "in the file twice: " << name;
        result[name] = atol(entry.c_str() + comma + 1);
    }
    return result;
}

TEST(Threads, EightThreadsMixingEveryOperationOnOneObject) {
    support::TestDataFolder data;
    data.Write(kPositionFile, "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Hot Bird,2\r\n");
    sim::SimTunerFilter tuner;
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    // Taken after the graph has the filter, so a difference at the end can only come from
    // references taken later.
    const LONG tunerRefs = tuner.RefCount();

    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
    ASSERT_TRUE(diseqc);
    ComPtr<IKsPropertySet> responder;
    ASSERT_EQ(plugin->QueryInterface(contract::kIID_IKsPropertySet,
                                     reinterpret_cast<void**>(responder.GetAddressOf())),
              S_OK);
    // E_NOTIMPL is the expected answer to both attaching and detaching, even though both take
    // effect. Testing these calls with SUCCEEDED would report a failure.
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);

    // Each thread tunes with a request of its own, so no thread changes fields that another is
    // passing to Tune, and an unbalanced reference can be traced to its thread.
    std::vector<std::unique_ptr<sim::HostTuneRequest>> requests;
    for (int t = 0; t < kThreads; ++t) requests.push_back(std::make_unique<sim::HostTuneRequest>());
    // Guards stored while the threads run. The code after RunOnThreadsAtOnce reads the set without
    // it and so relies on all of them having finished.
    std::mutex storedLock;
    std::set<std::string> stored = {"Astra", "Hot Bird"};

    // The results of most calls are ignored here, since another thread may have detached the graph
    // at that moment. What counts is the state checked afterwards.
    support::RunOnThreadsAtOnce(kThreads, [&](int t) {
        sim::HostTuneRequest& request = *requests[static_cast<size_t>(t)];
        int nextName = 0;
        for (int round = 0; round < kRounds; ++round) {
            // Adding t shifts each thread by one case, so at the same round number the eight
            // threads do eight different things: in round 0 thread 0 tunes while thread 7 goes to
            // a position by name.
            switch ((round + t) % 12) {
                case 0:
                    // round + t is a multiple of 12 here, so a thread keeps its polarisation and
                    // its last two values in all its rounds and only the first value moves. Thread
                    // 7 in round 5 passes 11005000, horizontal, 1 and 3.
                    request.Set(11000000 + 1000 * (round % 7), 27500000,
                                round % 2 ? BDA_POLARISATION_LINEAR_H : BDA_POLARISATION_LINEAR_V,
                                9750000, 10600000, 3, round % 4, 1 + round % 3);
                    plugin->Tune(&request.request);
                    request.component.ForgetHandedOut();
                    break;
                case 1:
                    diseqc->SetSwitch(static_cast<ULONG>(round % 4), static_cast<ULONG>(t));
                    break;
                case 2: {
                    const BYTE halt[] = {0xE0, 0x31, 0x60};
                    diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0);
                    break;
                }
                case 3:
                    diseqc->PositionerCommand(static_cast<ULONG>(round % 10), 1, 0);
                    break;
                case 4:
                    // nextName moves on only after a success, so a refused name is tried again
                    // twelve rounds later. The lock is taken after the store, which leaves the
                    // stores themselves free to overlap.
                    if (nextName < kNamesPerThread) {
                        const std::string name = NameOf(t, nextName);
                        if (SUCCEEDED(diseqc->StorePosition(name.c_str()))) {
                            std::lock_guard<std::mutex> guard(storedLock);
                            stored.insert(name);
                            ++nextName;
                        }
                    }
                    break;
                case 5: {
                    // Finding and going are two calls, so other threads can store or detach
                    // between them.
                    LONG number = 0;
                    diseqc->FindPosition("astra", &number);
                    diseqc->GotoPosition(number);
                    break;
                }
                case 6: {
                    // The count may be out of date before the loop ends because other threads keep
                    // storing, so the answers for the single indexes are not checked.
                    LONG count = 0;
                    diseqc->GetPositionCount(&count);
                    for (LONG i = 0; i < count; ++i) {
                        char name[MAX_PATH];
                        diseqc->GetPositionName(static_cast<ULONG>(i), name, sizeof name);
                    }
                    break;
                }
                case 7:
                    diseqc->GotoPositionByName("Hot Bird");
                    break;
                case 8:
                    plugin->ReleaseFilterGraph();
                    break;
                // Attaching has two of the twelve turns and detaching one, so calls that need the
                // graph often find it attached.
                case 9:
                case 10:
                    plugin->SetFilterGraph(&graph, 0);
                    break;
                case 11: {
                    // The two names differ in length, so a reader can meet a name that is being
                    // replaced by a longer or shorter one. The caller frees the string it gets;
                    // SysFreeString accepts null if none came back.
                    plugin->put_Name(t % 2 ? L"Roof dish" : L"A much longer name for the dish");
                    BSTR name = nullptr;
                    plugin->get_Name(&name);
                    SysFreeString(name);
                    DWORD support = 0;
                    responder->QuerySupported(contract::kIID_IKsPropertySet, 49, &support);
                    break;
                }
            }
        }
    });

    // Every thread's stores went through at last, whatever the others did.
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
    for (int t = 0; t < kThreads; ++t) {
        for (int i = 0; i < kNamesPerThread; ++i) {
            const std::string name = NameOf(t, i);
            // Only names that never got through are stored now, with no other thread in the way.
            // The set then holds 2 + 8 * 15 = 122 names.
            if (stored.count(name)) continue;
            ASSERT_TRUE(SUCCEEDED(diseqc->StorePosition(name.c_str()))) << name;
            stored.insert(name);
        }
    }

    ASSERT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    responder.Reset();
    diseqc.Reset();
    // The other interfaces are reset first, so this is the last reference. Detach gives up the raw
    // pointer because the test needs the count that Release returns.
    ASSERT_EQ(plugin.Detach()->Release(), 0u);

    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.RefCount(), tunerRefs);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(requests[static_cast<size_t>(t)]->Balanced()) << "thread " << t;
    }

    // The file is read after the object is gone and before a new one is created, so it shows what
    // the first object left behind.
    const std::map<std::string, LONG> inFile = PositionsInFile(data.FilePath(kPositionFile));
    const std::map<std::string, LONG> listed = PositionsOfANewObject();
    EXPECT_EQ(inFile, listed);
    EXPECT_EQ(inFile.size(), stored.size());
    std::set<LONG> numbers;
    for (const auto& entry : inFile) {
        // Equal sizes together with every name being known mean that no stored name is missing.
        // The insert below fails when a number is already taken.
        EXPECT_TRUE(stored.count(entry.first)) << "never stored: " << entry.first;
        EXPECT_TRUE(numbers.insert(entry.second).second)
            << entry.first << " shares number " << entry.second;
    }
}

// Holds the driver inside its first Get until the test lets it go.
struct HeldGet {
    // Both events are manual-reset and stay set, so it does not matter whether the waiting side
    // arrives before or after the signal.
    HANDLE inside = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE proceed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> held{false};
    ~HeldGet() {
        CloseHandle(inside);
        CloseHandle(proceed);
    }

    static void OnBlock(void* context, const sim::DriverBlock&) {
        auto* self = static_cast<HeldGet*>(context);
        // exchange returns false to the first caller alone; later calls pass straight through.
        if (self->held.exchange(true)) return;
        SetEvent(self->inside);
        // Bounded, so that a broken plug-in fails the test instead of hanging it.
        WaitForSingleObject(self->proceed, 30000);
    }
};

TEST(Threads, ADetachWaitsForTheDriverCallUnderWayAndReleasesTheLinkOnceAfterIt) {
    support::TestDataFolder data;
    sim::SimTunerFilter tuner;
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    sim::SimDriver& driver = tuner.Driver();

    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
    const BYTE halt[] = {0xE0, 0x31, 0x60};
    ASSERT_EQ(diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0), S_OK);  // linked
    // Includes the reference the plug-in holds through its link, which is why one less is expected
    // after the detach.
    const LONG linkedRefs = driver.RefCount();
    ASSERT_GE(linkedRefs, 1);

    HeldGet gate;
    // Set only after the message that made the link. Otherwise that first Get would hold the
    // test's own thread, with nobody left to open the gate.
    driver.SetListener(&HeldGet::OnBlock, &gate);
    HRESULT sent = E_FAIL;
    std::thread sender([&] { sent = diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0); });
    // The detach may start only once Get has been entered. If it came first, the sender would find
    // no link and nothing would be tested.
    ASSERT_EQ(WaitForSingleObject(gate.inside, 30000), WAIT_OBJECT_0);

    HRESULT detached = S_OK;
    // A std::thread cannot be joined with a time limit, so the detacher signals its end through
    // this event.
    HANDLE detachDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread detacher([&] {
        detached = plugin->ReleaseFilterGraph();
        SetEvent(detachDone);
    });
    // The detach must not get through while Get is under way: a short look
    // suffices, since a waiting detach never finishes before Get returns.
    EXPECT_EQ(WaitForSingleObject(detachDone, 200), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the detach did not wait for the driver call";
    EXPECT_EQ(driver.RefCount(), linkedRefs) << "the link was released inside Get";
    const LONG releasedBefore = driver.LastReleaseOrder();
    // Must come before the joins, or the sender would sit in OnBlock until its 30 seconds ran out.
    SetEvent(gate.proceed);
    sender.join();
    detacher.join();
    CloseHandle(detachDone);
    // The driver holds a pointer to gate, which is destroyed before tuner when the test ends, so
    // the listener has to go first.
    driver.SetListener(nullptr, nullptr);

    EXPECT_EQ(sent, S_OK);
    EXPECT_EQ(detached, E_NOTIMPL);
    EXPECT_EQ(driver.RefCount(), linkedRefs - 1) << "the link is released exactly once";
    // A higher order number than the one noted while Get was held shows that the release came
    // after it.
    EXPECT_GT(driver.LastReleaseOrder(), releasedBefore);
    EXPECT_EQ(graph.RefCount(), 0);
    diseqc.Reset();
    ASSERT_EQ(plugin.Detach()->Release(), 0u);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
}

}  // namespace
