// A real volume that fills up: a store and a registration on a 64 KiB tmpfs
// with one page left, or none. Each answers the disk's failure, leaves the
// old file byte for byte and no copy beside it. Skips where this machine
// could not mount the volume (tests/small_volume.sh).
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "FolderSnapshot.h"
#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "SmallVolume.h"
#include "SuiteEnvironment.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;

// Each test runs the same pass twice, first with an old file and then without one. A pass writes
// the old file, fills the volume, takes a snapshot of the folder and expects the call to fail with
// the snapshot unchanged. It then frees the volume and repeats the call on the same plug-in
// object, so a failure that stuck in the object would show.
constexpr auto& kPositionFile = contract::kPositionFile;
constexpr auto& kRegistrationFile = contract::kRegistrationFile;
// Win32 error 112 wrapped as an HRESULT, 0x80070070.
const HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);

// The text ends up just over 6144 bytes, which takes two 4 KiB pages. With one page free, a full
// copy can be started but not finished. The closing section makes a cut-off tail visible.
std::string SixKilobytes(const std::string& head) {
    std::string text = head;
    for (int k = 0; text.size() < 6 * 1024; ++k) text += "Key" + std::to_string(k) + "=value\r\n";
    return text + "[Last]\r\nEnd=1\r\n";
}

class SmallVolume : public support::OnSmallVolume {
protected:
    ComPtr<IBDAPlugin> Plugin() {
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        // E_NOTIMPL is the expected answer here, not a failed setup.
        EXPECT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        return plugin;
    }
};

TEST_F(SmallVolume, AStoreOnAFullVolumeLeavesTheOldFile) {
    for (const bool hadFile : {true, false}) {
        SCOPED_TRACE(hadFile ? "a 6 KiB file, one page free" : "no file, no page free");
        const std::string old = SixKilobytes("[Position]\r\n0=1\r\n1=Astra,1\r\n[Other]\r\n");
        if (hadFile) data_->Write(kPositionFile, old);
        // Filling comes after the old file is written, which would otherwise find no room itself.
        LeavePagesFree(hadFile ? 1 : 0);
        ComPtr<IBDAPlugin> plugin = Plugin();
        ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
        const support::FolderSnapshot before = support::SnapshotOf(data_->Path());

        EXPECT_EQ(store->StorePosition("Thor 0.8W"), kDiskFull);
        EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data_->Path())), "");
        LONG number = -1;
        // The name that failed to reach the disk must not be found through the plug-in either.
        EXPECT_EQ(store->FindPosition("Thor 0.8W", &number), E_FAIL);

        // With room again, the same store lands whole.
        FreeTheVolume();
        EXPECT_EQ(store->StorePosition("Thor 0.8W"), S_OK);
        const std::string after = data_->Read(kPositionFile);
        // With the old file, the count under 0= goes from 1 to 2 and the new entry takes number 2;
        // everything from [Other] on stays byte for byte. Without a file, numbering starts at 1.
        EXPECT_EQ(after, hadFile ? "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Thor 0.8W,2\r\n" +
                                       old.substr(old.find("[Other]"))
                                 : "[Position]\r\n0=1\r\n1=Thor 0.8W,1\r\n");
        EXPECT_FALSE(data_->Exists(std::string(kPositionFile) + ".new"));
        // This reference has to go first, or the plug-in's last Release would not return 0.
        store.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
        DeleteFileA(data_->FilePath(kPositionFile).c_str());
    }
}

TEST_F(SmallVolume, ARegistrationOnAFullVolumeWritesNothing) {
    for (const bool hadFile : {true, false}) {
        SCOPED_TRACE(hadFile ? "a 6 KiB plugins.ini, one page free" : "no plugins.ini, none free");
        ComPtr<IBDAPlugin> plugin = Plugin();
        const std::string old = SixKilobytes("[Host plug-in]\r\nDriver=host.dll\r\n");
        // Made before the snapshot, so the folder is no difference. The second pass finds it
        // already there, and the result is ignored.
        CreateDirectoryA(data_->FilePath("Plugins").c_str(), nullptr);
        if (hadFile) data_->Write(kRegistrationFile, old);
        LeavePagesFree(hadFile ? 1 : 0);
        const support::FolderSnapshot before = support::SnapshotOf(data_->Path());

        EXPECT_EQ(plugin->RegisterPlugin(), kDiskFull);
        EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data_->Path())), "");

        FreeTheVolume();
        EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
        const std::string after = data_->Read(kRegistrationFile);
        if (hadFile) {
            // The old text must still stand unchanged at the front, with anything new after it.
            EXPECT_EQ(after.compare(0, old.size(), old), 0) << after;
        }
        EXPECT_NE(after.find("NetworkType=DVB_Satellite"), std::string::npos);
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
        DeleteFileA(data_->FilePath(kRegistrationFile).c_str());
    }
}

}  // namespace
