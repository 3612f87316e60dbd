// No exception reaches the host: whatever throws inside an entry point (an
// allocation of the plug-in's own, or one of the host's or the driver's
// objects it calls) comes back as a code, E_OUTOFMEMORY for std::bad_alloc
// and E_UNEXPECTED for anything else, and the object goes on working.
#include <gtest/gtest.h>

#include <windows.h>

#include <wrl/client.h>

#include <functional>
#include <string>

#include "FailingAllocator.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "SatTunerPlugin.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

extern "C" HRESULT WINAPI CreateBDAPlugin(const GUID* classId, IBDAPlugin** object) noexcept;

namespace {

using Microsoft::WRL::ComPtr;

constexpr char kPositionFile[] = "MotorPosition.ini";

// Each row takes all three objects so that one loop can drive every call; a row uses only the ones
// it needs. The name goes into the trace that tells which row failed.
struct EntryPoint {
    const char* name;
    std::function<HRESULT(IBDAPlugin*, IDiseqcControl*, sim::HostTuneRequest&)> call;
};

// Every row has to reach something that throws inside the plug-in, or the injected fault never
// fires and the row answers its ordinary code. Arguments are literals or stack buffers, so
// building them takes nothing from the failing allocator.
const EntryPoint kEntryPoints[] = {
    {"put_Name", [](IBDAPlugin* p, IDiseqcControl*,
                    auto&) { return p->put_Name(L"The roof dish, pointed south-east"); }},
    {"Tune",
     [](IBDAPlugin* p, IDiseqcControl*, sim::HostTuneRequest& r) { return p->Tune(&r.request); }},
    {"SendDiseqcMessage",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) {
         const BYTE halt[] = {0xE0, 0x31, 0x60};
         return d->SendDiseqcMessage(halt, sizeof halt, 0, 0);
     }},
    {"PositionerCommand",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) { return d->PositionerCommand(3, 0, 0); }},
    {"SetSwitch", [](IBDAPlugin*, IDiseqcControl* d, auto&) { return d->SetSwitch(3, 1); }},
    {"GetPositionCount",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) {
         LONG count = 0;
         return d->GetPositionCount(&count);
     }},
    {"GetPositionName",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) {
         char name[MAX_PATH];
         return d->GetPositionName(0, name, sizeof name);
     }},
    {"GotoPositionByName",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) { return d->GotoPositionByName("Astra"); }},
    {"GotoPosition", [](IBDAPlugin*, IDiseqcControl* d, auto&) { return d->GotoPosition(1); }},
    {"FindPosition",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) {
         LONG number = 0;
         return d->FindPosition("Astra", &number);
     }},
    {"StorePosition",
     [](IBDAPlugin*, IDiseqcControl* d, auto&) { return d->StorePosition("Hot Bird"); }},
};

// Runs 11 entry points under 2 kinds of fault, 22 rounds, all on the same plug-in object. Damage
// left by one round can therefore show up in a later one or in the checks at the end.
TEST(EntryPointGuard, WhateverThrowsInsideAnEntryPointComesBackAsItsCode) {
    support::TestDataFolder data;
    sim::SimTunerFilter tuner;
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    // Taken once the graph has the filter, so the comparison at the end sees only references
    // gained or lost after this point.
    const LONG tunerRefs = tuner.RefCount();
    sim::HostTuneRequest request;
    // The final 1 is the motor position, the number stored for Astra in the file written below.
    request.Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 3, 1, 1);

    ComPtr<IBDAPlugin> plugin;
    ASSERT_EQ(CreateBDAPlugin(&contract::kCLSID_SatTunerPlugin, plugin.GetAddressOf()), S_OK);
    ComPtr<IDiseqcControl> diseqc;
    ASSERT_EQ(plugin->QueryInterface(contract::kIID_IDiseqcControl,
                                     reinterpret_cast<void**>(diseqc.GetAddressOf())),
              S_OK);
    // E_NOTIMPL is how this interface reports a successful attach, so the assertion means the
    // graph is in place.
    ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);

    const struct {
        hooks::Fault fault;
        HRESULT expected;
    } kFaults[] = {{hooks::Fault::BadAlloc, E_OUTOFMEMORY},
                   {hooks::Fault::OtherException, E_UNEXPECTED}};
    // Counts across both loops, so each write has its own length: one semicolon in the first
    // round, 22 in the last. The file's size thus changes even when two writes share a timestamp.
    int edit = 0;
    for (const auto& fault : kFaults) {
        for (const EntryPoint& entry : kEntryPoints) {
            SCOPED_TRACE(std::string(entry.name) +
                         (fault.fault == hooks::Fault::BadAlloc ? ", bad_alloc" : ", other"));
            // A file that changed since the last look: every position operation
            // reads it again, and that read allocates.
            data.Write(kPositionFile, "[Position]\r\n0=1\r\n1=Astra,1\r\n" +
                                          std::string(static_cast<size_t>(++edit), ';') + "\r\n");
            HRESULT hr = S_OK;
            {
                // With 0 allowed, the very first allocation throws and so does each later one,
                // including those made while handling the error. The scope ends before the checks
                // because the test framework allocates too.
                hooks::FailingAllocations failing(0, fault.fault);
                hr = entry.call(plugin.Get(), diseqc.Get(), request);
            }
            EXPECT_EQ(hr, fault.expected);
            sim::CallJournal::Instance().Reset();
            request.component.ForgetHandedOut();
        }
    }

    // The object still works, and nothing it was handed is held too often.
    LONG count = 0;
    EXPECT_EQ(diseqc->GetPositionCount(&count), S_OK);
    // One position, as last written: the failed StorePosition has added no second entry.
    EXPECT_EQ(count, 1);
    EXPECT_EQ(diseqc->GotoPositionByName("Astra"), S_OK);
    EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    diseqc.Reset();
    // Detach gives up the pointer without releasing it, so this Release is the last one and its 0
    // shows that no reference is left over. The diseqc pointer has to be reset first, since it
    // holds a reference as well.
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.RefCount(), tunerRefs);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    EXPECT_TRUE(request.Balanced());
}

}  // namespace
