// The count of dropped trace lines that the companion tool reads: the sum of
// the "(N lines dropped)" that the log and its older copy carry where the
// plug-in writes them, right after a line's prefix, and nowhere else.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "SupportTrace.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;

constexpr char kPrefix[] = "2027-01-04 21:07:13.042 pid 1234 object 2 ";

ULONGLONG DroppedIn(const support::TestDataFolder& data) {
    ULONGLONG dropped = 99;
    EXPECT_EQ(sattuner::DroppedTraceLines(data.FilePath("SatTunerPlugin.log").c_str(), &dropped),
              S_OK);
    return dropped;
}

TEST(DroppedTraceLines, AddsUpWhatTheLogAndItsOlderCopySay) {
    support::TestDataFolder data;
    EXPECT_EQ(DroppedIn(data), 0u);  // no log at all
    const std::string p = kPrefix;
    data.Write("SatTunerPlugin.log.1",
               p + "(1 line dropped) Tune\r\n" + p + "  value request 1 -> S_OK\r\n");
    data.Write("SatTunerPlugin.log",
               p + "(12 lines dropped) GotoPosition(7)\r\n" +
                   // A name that says so, a line that is not whole, one cut short.
                   p + "GotoPositionByName(\"(5 lines dropped)\")\r\n" +
                   "(7 lines dropped) Tune\r\n" + p + "(3 lines dro");
    EXPECT_EQ(DroppedIn(data), 13u);

    ULONGLONG dropped = 0;
    EXPECT_EQ(sattuner::DroppedTraceLines(nullptr, &dropped), E_INVALIDARG);
    EXPECT_EQ(sattuner::DroppedTraceLines(data.FilePath("SatTunerPlugin.log").c_str(), nullptr),
              E_POINTER);
}

// What a plug-in object dropped while another program held its log.
TEST(DroppedTraceLines, CountsWhatAnObjectCouldNotWrite) {
    support::TestDataFolder data;
    data.Write("SatTunerPlugin.ini", "[Trace]\r\nFile=1\r\n");
    data.Write("SatTunerPlugin.log", "");
    sim::SimTunerFilter tuner;
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());

    HANDLE held = CreateFileA(data.FilePath("SatTunerPlugin.log").c_str(), GENERIC_READ,
                              FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const ULONG port : {0u, 1u, 2u}) {
        EXPECT_EQ(diseqc->SetSwitch(contract::kSwitchCommitted, port), S_OK);
    }
    CloseHandle(held);
    EXPECT_EQ(DroppedIn(data), 0u);              // told by the next line written
    EXPECT_EQ(diseqc->GotoPosition(7), E_FAIL);  // no such position: its call line alone
    EXPECT_EQ(DroppedIn(data), 6u);

    diseqc.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

}  // namespace
