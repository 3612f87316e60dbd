// A volume that fills up under a store and a registration: each step of the
// file writes is made to fail in turn, as a full or failing disk makes it,
// and every answer is that failure with the old file byte for byte and no
// copy beside it, or success with the new file whole.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "CSatTunerPlugin.h"
#include "FileWrite.h"
#include "FolderSnapshot.h"
#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;

constexpr auto& kPositionFile = contract::kPositionFile;
constexpr auto& kRegistrationFile = contract::kRegistrationFile;
const HRESULT kDiskFull = HRESULT_FROM_WIN32(ERROR_DISK_FULL);

// About 6 KiB: entries, a comment and a section of another program's after them.
std::string SixKilobyteFile() {
    std::string text = "[Position]\r\n0=40\r\n";
    for (int k = 1; k <= 40; ++k) {
        text += std::to_string(k) + "=Satellite number " + std::to_string(k) +
                " with a long name to fill the line," + std::to_string(k) + "\r\n";
    }
    text += "; kept by hand\r\n[Other]\r\n";
    while (text.size() < 6 * 1024) text += "Key" + std::to_string(text.size()) + "=value\r\n";
    return text;
}

struct WriteFaults {
    WriteFaults(unsigned long step, DWORD error) {
        sattuner::FailFileWriteStepForTests(step, error);
    }
    ~WriteFaults() { sattuner::FailFileWriteStepForTests(0, ERROR_SUCCESS); }
    WriteFaults(const WriteFaults&) = delete;
    WriteFaults& operator=(const WriteFaults&) = delete;
};

class FullDisk : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        tunerRefs_ = tuner_.RefCount();
    }
    void TearDown() override {
        EXPECT_EQ(graph_.RefCount(), 0);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // A plug-in object made as the module makes one, on the card's graph.
    ComPtr<IBDAPlugin> Plugin() {
        ComPtr<IBDAPlugin> plugin;
        plugin.Attach(new sattuner::CSatTunerPlugin());  // takes the first reference
        EXPECT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        return plugin;
    }

    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    LONG tunerRefs_ = 0;
};

// Every step of a store's write, failed in turn with each error a full or
// failing disk gives: the failure comes back, and nothing changed.
TEST_F(FullDisk, EveryFailedWriteOfAStoreLeavesTheOldFileAndNoCopy) {
    for (const bool hadFile : {true, false}) {
        for (const DWORD error :
             {DWORD{ERROR_DISK_FULL}, DWORD{ERROR_HANDLE_DISK_FULL}, DWORD{ERROR_WRITE_FAULT}}) {
            SCOPED_TRACE((hadFile ? "a 6 KiB file, error " : "no file, error ") +
                         std::to_string(error));
            TestDataFolder data;
            const std::string old = hadFile ? SixKilobyteFile() : "";
            if (hadFile) data.Write(kPositionFile, old);
            const support::FolderSnapshot before = support::SnapshotOf(data.Path());
            ComPtr<IBDAPlugin> plugin = Plugin();
            ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
            LONG countBefore = -1;
            ASSERT_EQ(store->GetPositionCount(&countBefore), S_OK);

            unsigned long step = 1;
            for (;; ++step) {
                HRESULT hr = E_UNEXPECTED;
                unsigned long taken = 0;
                {
                    const WriteFaults faults(step, error);
                    hr = store->StorePosition("Thor 0.8W");
                    taken = sattuner::FileWriteStepsTaken();
                }
                if (taken < step) {  // the fault came after the last step: written whole
                    ASSERT_EQ(hr, S_OK);
                    break;
                }
                SCOPED_TRACE("step " + std::to_string(step));
                EXPECT_EQ(hr, HRESULT_FROM_WIN32(error));
                EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");
                LONG count = -1;
                EXPECT_EQ(store->GetPositionCount(&count), S_OK);
                EXPECT_EQ(count, countBefore);
                LONG number = -1;
                EXPECT_EQ(store->FindPosition("Thor 0.8W", &number), E_FAIL);
                ASSERT_LT(step, 100u);
            }
            // Create, one write, stamp, flush, size, rename.
            EXPECT_GE(step, 7u);
            const std::string added = hadFile ? "0=41\r\n" : "[Position]\r\n0=1\r\n";
            const std::string entry = hadFile ? "41=Thor 0.8W,41\r\n" : "1=Thor 0.8W,1\r\n";
            std::string expected = old;
            if (hadFile) {
                expected.replace(expected.find("0=40\r\n"), 6, "0=41\r\n");
                // After the section's last line, its comment included.
                const size_t afterLast = expected.find("[Other]");
                expected.insert(afterLast, entry);
            } else {
                expected = added + entry;
            }
            EXPECT_EQ(data.Read(kPositionFile), expected);
            EXPECT_FALSE(data.Exists(std::string(kPositionFile) + ".new"));
            store.Reset();
            EXPECT_EQ(plugin.Detach()->Release(), 0u);
        }
    }
}

// plugins.ini is the host's and is written in place: without room for it
// as rewritten, nothing is written at all.
TEST_F(FullDisk, ARegistrationWithoutRoomWritesNothing) {
    const std::string hostFile = "[Host plug-in]\r\nDriver=host.dll\r\n" +
                                 std::string(6 * 1024, ';') + "\r\n[After]\r\nA=1\r\n";
    for (const bool hadFile : {true, false}) {
        SCOPED_TRACE(hadFile ? "a 6 KiB plugins.ini" : "no plugins.ini");
        TestDataFolder data;
        if (hadFile) {
            data.Write("keep.txt", "");
            ASSERT_TRUE(CreateDirectoryA(data.FilePath("Plugins").c_str(), nullptr));
            data.Write(kRegistrationFile, hostFile);
        }
        ComPtr<IBDAPlugin> plugin = Plugin();
        const support::FolderSnapshot before = support::SnapshotOf(data.Path());

        sattuner::LimitFreeSpaceForTests(4096);
        const HRESULT full = plugin->RegisterPlugin();
        sattuner::LimitFreeSpaceForTests(~0ULL);
        if (hadFile) {
            EXPECT_EQ(full, kDiskFull);
            EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");
        } else {
            // A new file of two keys fits in the page left.
            EXPECT_EQ(full, S_OK);
            ASSERT_TRUE(DeleteFileA(data.FilePath(kRegistrationFile).c_str()));
        }

        sattuner::LimitFreeSpaceForTests(0);
        const HRESULT none = plugin->RegisterPlugin();
        sattuner::LimitFreeSpaceForTests(~0ULL);
        EXPECT_EQ(none, kDiskFull);
        EXPECT_EQ(data.Exists(kRegistrationFile), hadFile);
        if (hadFile) {
            EXPECT_EQ(data.Read(kRegistrationFile), hostFile);
        }

        // With room, the two keys are written and every host byte is kept.
        ASSERT_EQ(plugin->RegisterPlugin(), S_OK);
        const std::string written = data.Read(kRegistrationFile);
        EXPECT_NE(written.find("Driver=full_disk_unit_tests.exe"), std::string::npos);
        EXPECT_NE(written.find("NetworkType=DVB_Satellite"), std::string::npos);
        if (hadFile) {
            EXPECT_EQ(written.compare(0, hostFile.size(), hostFile), 0) << written;
        }
        // Nothing to write, so no room needed.
        sattuner::LimitFreeSpaceForTests(0);
        EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
        sattuner::LimitFreeSpaceForTests(~0ULL);
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }
}

}  // namespace
