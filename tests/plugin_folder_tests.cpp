// The plug-in loaded from a folder of its own, as a host installs it: the
// host's library and the host's folder are the ones beside the program, not
// those beside the plug-in, and the registration names the plug-in's file.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "PluginHost.h"
#include "PluginLibrary.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "VersionInfoCalls.h"

namespace {

using support::ComPtr;

// The folder the plug-in copy sits in, as a Windows path with a backslash.
std::string StagedPluginFolder() {
    char folder[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("SATTUNER_TEST_PLUGIN_FOLDER", folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    std::string path = folder;
    if (path[0] == '/') path = "Z:" + path;  // a Unix path, as Wine sees it
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path + "\\";
}

bool SamePath(const std::string& a, const std::string& b) {
    char fullA[MAX_PATH] = {};
    char fullB[MAX_PATH] = {};
    GetFullPathNameA(a.c_str(), MAX_PATH, fullA, nullptr);
    GetFullPathNameA(b.c_str(), MAX_PATH, fullB, nullptr);
    return lstrcmpiA(fullA, fullB) == 0;
}

class PluginFolder : public testing::Test {
protected:
    void SetUp() override {
        folder_ = StagedPluginFolder();
        ASSERT_FALSE(folder_.empty()) << "SATTUNER_TEST_PLUGIN_FOLDER names no folder";
        ASSERT_FALSE(SamePath(folder_, sim::ProgramFolder()));
        library_ = std::make_unique<sim::PluginLibrary>(folder_ + "SatTunerPlugin.dll");
        ASSERT_TRUE(library_->Loaded()) << folder_;
        ASSERT_TRUE(SamePath(ModuleFile(), folder_ + "SatTunerPlugin.dll")) << ModuleFile();
    }

    std::string ModuleFile() const {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(library_->Handle(), path, MAX_PATH);
        return path;
    }

    ComPtr<IBDAPlugin> Create() const {
        ComPtr<IBDAPlugin> plugin;
        EXPECT_EQ(library_->Create()(&contract::kCLSID_SatTunerPlugin, plugin.GetAddressOf()),
                  S_OK);
        return plugin;
    }

    // Every call since the last look went to the library beside the program,
    // with the library's arguments.
    void ExpectOnlyTheHostsLibraryAsked(size_t calls) {
        const std::vector<support::VersionInfoCall> made = support::VersionInfoCalls();
        ASSERT_EQ(made.size(), calls);
        for (const support::VersionInfoCall& call : made) {
            EXPECT_TRUE(SamePath(call.library, sim::ProgramFolder() + contract::kVersionLibrary))
                << call.library;
            EXPECT_EQ(support::ArgumentsOf(call), support::ExpectedArguments());
        }
        support::ForgetVersionInfoCalls();
    }

    support::TestDataFolder data_;
    std::string folder_;
    std::unique_ptr<sim::PluginLibrary> library_;
};

TEST_F(PluginFolder, PositionsGoBeneathTheHostsFolderNotThePluginsOwn) {
    support::ForgetVersionInfoCalls();
    sim::SimTunerFilter tuner;  // outlives the graph, which holds it
    sim::FakeGraph graph;
    ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
    {
        ComPtr<IBDAPlugin> plugin = Create();
        ASSERT_TRUE(plugin);
        ExpectOnlyTheHostsLibraryAsked(1);
        ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
        EXPECT_EQ(diseqc->StorePosition("Astra"), S_OK);
    }
    EXPECT_EQ(data_.Read(contract::kPositionFile), "[Position]\r\n0=1\r\n1=Astra,1\r\n");
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
}

TEST_F(PluginFolder, RegistrationNamesThePluginsFileInTheHostsFolder) {
    ComPtr<IBDAPlugin> plugin = Create();
    ASSERT_TRUE(plugin);
    support::ForgetVersionInfoCalls();
    EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
    ExpectOnlyTheHostsLibraryAsked(1);
    char driver[MAX_PATH] = {};
    GetPrivateProfileStringA(contract::kRegistrationSection, contract::kDriverKey, "", driver,
                             MAX_PATH, data_.FilePath(contract::kRegistrationFile).c_str());
    EXPECT_STREQ(driver, "SatTunerPlugin.dll");
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

}  // namespace
