// The support trace on a real volume that fills up (a 64 KiB tmpfs): the
// calls go on with the same blocks and answers, the log keeps no part of a
// line that did not fit, and once there is room again the next line says
// how many were dropped. Skips where this machine could not mount the
// volume (tests/small_volume.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "DiseqcDecoder.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "SmallVolume.h"
#include "SuiteEnvironment.h"
#include "TestDataFolder.h"
#include "TraceLog.h"

namespace {

using support::ComPtr;
using Lines = std::vector<std::string>;

constexpr char kLog[] = "SatTunerPlugin.log";

std::string Message(std::vector<BYTE> bytes) {
    return sim::DescribeBlockBytes(sim::DiseqcImage(bytes));
}

// Whole lines of another object, size bytes in all (at least 100).
std::string Filler(size_t size) {
    const std::string prefix = "2027-01-04 10:00:00.000 pid 1 object 1 ";
    std::string text;
    while (size - text.size() >= 196) text += prefix + std::string(57, 'x') + "\r\n";
    return text + prefix + std::string(size - text.size() - prefix.size() - 2, 'y') + "\r\n";
}

class TraceFullDisk : public support::OnSmallVolume {
protected:
    // Fills every page of the volume that is left.
    void FillTheVolume() { LeavePagesFree(0); }
};

TEST_F(TraceFullDisk, DropsTheLinesAndLeavesNoPartOfOne) {
    const struct {
        const char* what;
        size_t logSize;
    } cases[] = {
        {"part of a line fits in the log's last page", kPage - 96},
        {"the log's pages are full", kPage},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data_->Write("SatTunerPlugin.ini", "[Trace]\r\nFile=1\r\n");
        const std::string before = Filler(c.logSize);
        data_->Write(kLog, before);
        FillTheVolume();
        {
            ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
            ASSERT_TRUE(plugin);
            EXPECT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
            sim::HostTuneRequest host;
            // Each tune changes the port: its call, the value request, the channel
            // and the switch.
            for (const LONG port : {1, 2}) {
                host.Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                         contract::kSwitchCommitted, port, 0);
                EXPECT_EQ(plugin->Tune(&host.request), S_OK);
                std::vector<std::string> offered;
                for (const auto& bytes : tuner_.Driver().OfferedBytes()) {
                    offered.push_back(sim::DescribeBlockBytes(bytes));
                }
                tuner_.Driver().ClearCalls();
                EXPECT_EQ(
                    offered,
                    (Lines{sim::DescribeBlockBytes(sim::ValueImage(1)),
                           Message({0xE0, 0x10, 0x38, static_cast<BYTE>(0xF3 | (port << 2))})}));
            }
            EXPECT_EQ(data_->Read(kLog), before);

            FreeTheVolume();
            ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
            EXPECT_EQ(diseqc->PositionerCommand(contract::kPositionerHalt, 0, 0), S_OK);
            const std::string after = data_->Read(kLog);
            ASSERT_EQ(after.substr(0, before.size()), before);
            const support::TraceLog log = support::ReadTraceLog(after.substr(before.size()));
            EXPECT_EQ(log.broken, Lines{});
            EXPECT_EQ(support::TraceTexts(log),
                      (Lines{"(8 lines dropped) PositionerCommand(3, 0, 0)",
                             "  E0 31 60: halt -> S_OK"}));
            diseqc.Reset();
            EXPECT_EQ(plugin.Detach()->Release(), 0u);
        }
        tuner_.Driver().ClearCalls();
        DeleteFileA(data_->FilePath(kLog).c_str());
    }
}

}  // namespace
