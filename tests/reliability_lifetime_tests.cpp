// Lifetime under load: references dropped on many threads at once destroy
// the object exactly once; ten thousand objects leave the process's handles
// and memory where they were; the module loads and unloads cleanly again
// and again.
#include <gtest/gtest.h>
#include <windows.h>
#include <psapi.h>
#include <vfwmsgs.h>

#include <atomic>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "ThreadsAtOnce.h"

namespace {

using support::ComPtr;

constexpr auto& kPositionFile = contract::kPositionFile;
constexpr char kPositions[] = "[Position]\r\n0=3\r\n1=Astra,1\r\n2=Hotbird,2\r\n3=Thor,3\r\n";

// The object's eight answers, spelled out as hosts know them (the import
// library's values are not all the platform's).
const GUID kInterfaces[] = {
    {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},  // IUnknown
    contract::kIID_IBDAPlugin,
    contract::kIID_IDiseqcControl,
    {0x31EFAC30,
     0x515C,
     0x11D0,
     {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}},  // IKsPropertySet
    {0xEF30F379, 0x985B, 0x4D10, {0xB6, 0x40, 0xA7, 0x9D, 0x5E, 0x04, 0xE1, 0xE0}},  // demodulator
    {0x71985F47, 0x1CA1, 0x11D3, {0x9C, 0xC8, 0x00, 0xC0, 0x4F, 0x79, 0x71, 0xE0}},  // frequency
    {0x1347D106, 0xCF3A, 0x428A, {0xA5, 0xCB, 0xAC, 0x0D, 0x9A, 0x2A, 0x43, 0x38}},  // statistics
    {0x79B56888, 0x7FEA, 0x4690, {0xB4, 0x5D, 0x38, 0xFD, 0x3C, 0x78, 0x49, 0xBE}},  // topology
};
constexpr int kThreads = 8;

// Bytes in use on every heap of the process.
size_t HeapBytesInUse() {
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t used = 0;
    for (DWORD i = 0; i < count && i < 64; ++i) {
        if (!HeapLock(heaps[i])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) used += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return used;
}

struct Usage {
    DWORD handles = 0;
    size_t heapBytes = 0;
    size_t privateBytes = 0;
};

Usage ProcessUsage() {
    Usage usage;
    GetProcessHandleCount(GetCurrentProcess(), &usage.handles);
    usage.heapBytes = HeapBytesInUse();
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    usage.privateBytes = counters.PrivateUsage;
    return usage;
}

void ExpectFlat(const Usage& before, const Usage& after) {
    EXPECT_LE(after.handles, before.handles + 2);
    EXPECT_LE(after.heapBytes, before.heapBytes + 64 * 1024)
        << "heap grew by " << (after.heapBytes - before.heapBytes) << " bytes";
    EXPECT_LE(after.privateBytes, before.privateBytes + 1024 * 1024)
        << "private memory grew by " << (after.privateBytes - before.privateBytes) << " bytes";
}

// Eight threads hold one reference each, through different interfaces, and
// churn more while they drop them all at once: exactly one Release answers
// 0, and the destruction lets go of the graph exactly once.
TEST(Lifetime, TheLastReferencesDroppedOnEightThreadsAtOnceDestroyTheObjectOnce) {
    support::TestDataFolder data;
    sim::FakeGraph graph;
    constexpr int kObjects = 100;
    constexpr int kRounds = 500;
    for (int object = 0; object < kObjects; ++object) {
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
        IUnknown* held[kThreads] = {};
        for (int t = 0; t < kThreads; ++t) {
            ASSERT_EQ(plugin->QueryInterface(kInterfaces[t], reinterpret_cast<void**>(&held[t])),
                      S_OK)
                << "interface " << t;
        }
        plugin.Reset();  // only the threads hold it now

        std::atomic<int> destroyed{0};
        std::atomic<int> failedQueries{0};
        support::RunOnThreadsAtOnce(kThreads, [&](int t) {
            IUnknown* mine = held[t];
            for (int round = 0; round < kRounds; ++round) {
                mine->AddRef();
                IUnknown* other = nullptr;
                const GUID& iid = kInterfaces[(t + round) % kThreads];
                if (FAILED(mine->QueryInterface(iid, reinterpret_cast<void**>(&other)))) {
                    ++failedQueries;
                } else {
                    other->Release();
                }
                mine->Release();
            }
            if (mine->Release() == 0) ++destroyed;
        });

        ASSERT_EQ(destroyed.load(), 1) << "object " << object;
        ASSERT_EQ(failedQueries.load(), 0);
        ASSERT_EQ(graph.RefCount(), 0) << "object " << object;
    }
}

// One host's day: create, name, attach a graph without the tuner, try the
// driver, read the store, let go.
void OneObjectsLife(IFilterGraph* graph) {
    ComPtr<IBDAPlugin> plugin;
    ASSERT_EQ(support::PluginModule::Instance().Create()(&contract::kCLSID_SatTunerPlugin,
                                                         plugin.GetAddressOf()),
              S_OK);
    ASSERT_EQ(plugin->put_Name(L"Roof dish"), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(plugin->get_Name(&name), S_OK);
    SysFreeString(name);
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
    ASSERT_TRUE(diseqc);
    char position[MAX_PATH];
    ASSERT_EQ(diseqc->GetPositionName(2, position, sizeof position), S_OK);
    ASSERT_EQ(plugin->SetFilterGraph(graph, 0), E_NOTIMPL);
    const BYTE halt[] = {0xE0, 0x31, 0x60};
    ASSERT_EQ(diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0), VFW_E_NOT_FOUND);
    ASSERT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    diseqc.Reset();
    ASSERT_EQ(plugin.Detach()->Release(), 0u);
    sim::CallJournal::Instance().Reset();
}

TEST(Lifetime, TenThousandObjectsLeaveHandlesAndMemoryFlat) {
    support::TestDataFolder data;
    data.Write(kPositionFile, kPositions);
    sim::FakeGraph graph;  // no tuner in it: each object's link fails cleanly
    for (int i = 0; i < 200; ++i) {
        OneObjectsLife(&graph);
        if (HasFatalFailure()) return;
    }
    const Usage before = ProcessUsage();
    for (int i = 0; i < 10000; ++i) {
        OneObjectsLife(&graph);
        if (HasFatalFailure()) return;
    }
    ExpectFlat(before, ProcessUsage());
    EXPECT_EQ(graph.RefCount(), 0);
    // The host's library is loaded for each question and let go again.
    EXPECT_EQ(GetModuleHandleA(contract::kVersionLibrary), nullptr);
}

// A private copy, so that no other holder keeps the module loaded.
TEST(Lifetime, ThePluginModuleLoadsAndUnloadsCleanlyManyTimes) {
    support::TestDataFolder data;
    data.Write(kPositionFile, kPositions);
    const std::string copy = data.FilePath("SatTunerCopy.dll");
    ASSERT_TRUE(
        CopyFileA((sim::ProgramFolder() + "SatTunerPlugin.dll").c_str(), copy.c_str(), FALSE));
    sim::SimTunerFilter tuner;
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    const LONG tunerRefs = tuner.RefCount();

    auto loadUseAndFree = [&](bool registering) {
        HMODULE module = LoadLibraryA(copy.c_str());
        ASSERT_NE(module, nullptr);
        auto create = reinterpret_cast<CreateBDAPluginFn>(
            reinterpret_cast<void*>(GetProcAddress(module, "CreateBDAPlugin")));
        ASSERT_NE(create, nullptr);
        ComPtr<IBDAPlugin> plugin;
        ASSERT_EQ(create(&contract::kCLSID_SatTunerPlugin, plugin.GetAddressOf()), S_OK);
        if (registering) {
            ASSERT_EQ(plugin->RegisterPlugin(), S_OK);
        }
        ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_EQ(diseqc->GotoPositionByName("Thor"), S_OK);  // linked, held at the end
        diseqc.Reset();
        ASSERT_EQ(plugin.Detach()->Release(), 0u);
        ASSERT_TRUE(FreeLibrary(module));
        ASSERT_EQ(GetModuleHandleA(copy.c_str()), nullptr) << "the module stayed loaded";
        tuner.Driver().ClearCalls();
        sim::CallJournal::Instance().Reset();
    };

    loadUseAndFree(true);
    char driver[MAX_PATH] = {};
    GetPrivateProfileStringA(contract::kRegistrationSection, contract::kDriverKey, "", driver,
                             MAX_PATH, data.FilePath(contract::kRegistrationFile).c_str());
    EXPECT_STREQ(driver, "SatTunerCopy.dll");  // each load knows its own file

    for (int i = 0; i < 20; ++i) loadUseAndFree(false);
    const Usage before = ProcessUsage();
    for (int i = 0; i < 300; ++i) {
        loadUseAndFree(false);
        if (HasFatalFailure()) return;
    }
    const Usage after = ProcessUsage();
    EXPECT_LE(after.handles, before.handles + 2);
    EXPECT_LE(after.privateBytes, before.privateBytes + 1024 * 1024);
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.RefCount(), tunerRefs);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
}

}  // namespace
