// The host plug-in interface: the entry in "Plugins\plugins.ini", the host's
// filter graph with the tuner link made in it, the plug-in's name and the
// reserved slot. Also runs under the code page 932.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HeldFile.h"
#include "PluginHost.h"
#include "PluginLibrary.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "VersionInfoCalls.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;

using contract::kRegistrationFile;
// The entry as the host reads it: its section, "Driver" with the module's
// file name, then the network type.
const std::string kSection = std::string("[") + contract::kRegistrationSection + "]\r\n";
const std::string kDriver = std::string(contract::kDriverKey) + "=SatTunerPlugin.dll\r\n";
const std::string kNetwork =
    std::string(contract::kNetworkTypeKey) + "=" + contract::kNetworkType + "\r\n";
const std::string kEntry = kSection + kDriver + kNetwork;

class Registration : public testing::Test {
protected:
    void SetUp() override {
        plugin_ = support::CreatePlugin();
        ASSERT_TRUE(plugin_);
    }
    void TearDown() override {
        if (plugin_) {
            EXPECT_EQ(plugin_.Detach()->Release(), 0u);
        }
    }

    TestDataFolder data_;
    ComPtr<IBDAPlugin> plugin_;
};

TEST_F(Registration, WritesItsEntryIntoANewFile) {
    EXPECT_FALSE(data_.Exists("Plugins"));
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile), kEntry);
}

TEST_F(Registration, RegisteringTwiceLeavesOneEntry) {
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile), kEntry);
}

// The host's other plug-ins and keys of its own stay; the plug-in's two keys
// are overwritten where they stand.
TEST_F(Registration, KeepsOtherSectionsAndKeys) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, data_.FilePath("Plugins").c_str(), nullptr), 0);
    data_.Write(kRegistrationFile,
                "[Other Card]\r\n"
                "Driver=other.dll\r\n" +
                    kSection +
                    "Driver=old.dll\r\n"
                    "Order=2\r\n"
                    "[Last]\r\n"
                    "Key=Value\r\n");
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile),
              "[Other Card]\r\n"
              "Driver=other.dll\r\n" +
                  kSection + kDriver + "Order=2\r\n" + kNetwork +
                  "[Last]\r\n"
                  "Key=Value\r\n");
}

// A new plug-in and each registration ask the host's library, beside the
// program, for the data folder: once each, with the library's arguments.
TEST_F(Registration, AsksTheHostsLibraryForTheDataFolder) {
    const std::string library = sim::ProgramFolder() + contract::kVersionLibrary;
    support::ForgetVersionInfoCalls();
    ComPtr<IBDAPlugin> another = support::CreatePlugin();
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    const std::vector<support::VersionInfoCall> calls = support::VersionInfoCalls();
    ASSERT_EQ(calls.size(), 2u);
    for (const support::VersionInfoCall& call : calls) {
        EXPECT_EQ(lstrcmpiA(call.library.c_str(), library.c_str()), 0) << call.library;
        EXPECT_EQ(support::ArgumentsOf(call), support::ExpectedArguments());
    }
    EXPECT_EQ(another.Detach()->Release(), 0u);
}

// Without a data folder there is nowhere to write the entry: that is said,
// and the entry goes nowhere else (a bare file name would mean the Windows
// folder).
TEST_F(Registration, WithoutADataFolderItFails) {
    TestDataFolder tooLong("SatTunerTests\\" + std::string(240, 'L'));
    EXPECT_EQ(plugin_->RegisterPlugin(), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    char windows[MAX_PATH] = {};
    GetWindowsDirectoryA(windows, MAX_PATH);
    EXPECT_EQ(GetFileAttributesA((std::string(windows) + "\\plugins.ini").c_str()),
              INVALID_FILE_ATTRIBUTES);
}

// A DLL whose own path is too long for the platform's ANSI calls can't name
// itself in the entry: that is said, and nothing is written.
TEST_F(Registration, ADllOnAPathTooLongToNameRegistersNothing) {
    // A copy of the DLL over 260 characters deep, loaded by its long-path
    // form; the ANSI calls that clear the data folder can't reach it, so the
    // test takes it away itself on every path.
    const auto wide = [](const std::string& text) {
        return std::wstring(text.begin(), text.end());
    };
    std::vector<std::wstring> folders = {L"\\\\?\\" + wide(data_.Path())};
    for (int level = 0; level < 3; ++level) {
        folders.push_back(folders.back() + L"\\" + std::wstring(100, L'd'));
        EXPECT_TRUE(CreateDirectoryW(folders.back().c_str(), nullptr));
    }
    const std::wstring copy = folders.back() + L"\\SatTunerPlugin.dll";
    EXPECT_TRUE(
        CopyFileW(wide(sim::ProgramFolder() + "SatTunerPlugin.dll").c_str(), copy.c_str(), TRUE));
    if (HMODULE module = LoadLibraryW(copy.c_str())) {
        const auto create = reinterpret_cast<CreateBDAPluginFn>(
            reinterpret_cast<void*>(GetProcAddress(module, contract::kCreateExport)));
        ComPtr<IBDAPlugin> farAway;
        EXPECT_EQ(
            create ? create(&contract::kCLSID_SatTunerPlugin, farAway.GetAddressOf()) : E_FAIL,
            S_OK);
        if (farAway) {
            EXPECT_EQ(farAway->RegisterPlugin(), HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE));
        }
        farAway.Reset();
        EXPECT_TRUE(FreeLibrary(module));
    } else {
        ADD_FAILURE() << "LoadLibraryW: error " << GetLastError();
    }
    EXPECT_FALSE(data_.Exists(kRegistrationFile));
    EXPECT_TRUE(DeleteFileW(copy.c_str()));
    for (size_t level = folders.size() - 1; level > 0; --level) {
        EXPECT_TRUE(RemoveDirectoryW(folders[level].c_str()));
    }
}

// A copy that an earlier version's crash left beside the file is removed by
// the next registration and never read.
TEST_F(Registration, ACopyLeftByACrashIsCleanedUp) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, data_.FilePath("Plugins").c_str(), nullptr), 0);
    data_.Write("Plugins\\plugins.ini.new", "[Half written]\r\nKey=");
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile), kEntry);
    EXPECT_FALSE(data_.Exists("Plugins\\plugins.ini.new"));
    EXPECT_FALSE(data_.Exists("Plugins\\plugins.ini.lock"));
}

// The file is the host's: an entry already in place is left alone, to the
// byte and to the time; a key that differs is rewritten where it stands.
TEST_F(Registration, WritesOnlyTheKeysThatDoNotHoldTheirValues) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, data_.FilePath("Plugins").c_str(), nullptr), 0);
    const std::string path = data_.FilePath(kRegistrationFile);
    const std::string registered = "[Other Card]\r\nDriver=other.dll\r\n" + kEntry;
    data_.Write(kRegistrationFile, registered);
    WIN32_FILE_ATTRIBUTE_DATA written = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &written));
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile), registered);
    WIN32_FILE_ATTRIBUTE_DATA now = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &now));
    EXPECT_EQ(CompareFileTime(&now.ftLastWriteTime, &written.ftLastWriteTime), 0);

    data_.Write(kRegistrationFile, kSection + kDriver + "NetworkType=DVB_Terrestrial\r\n");
    EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
    EXPECT_EQ(data_.Read(kRegistrationFile), kEntry);
}

// Another program that holds the file for a moment is waited out: with read
// sharing the write waits, without any sharing the read waits too.
TEST_F(Registration, AFileHeldForAMomentIsWaitedOut) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, data_.FilePath("Plugins").c_str(), nullptr), 0);
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
        SCOPED_TRACE(sharing ? "read sharing" : "no sharing");
        data_.Write(kRegistrationFile, "[Other Card]\r\nDriver=other.dll\r\n");
        const support::HeldFile held(data_.FilePath(kRegistrationFile), sharing, 200);
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
        EXPECT_EQ(data_.Read(kRegistrationFile), "[Other Card]\r\nDriver=other.dll\r\n" + kEntry);
    }
}

// A host, or another plug-in, writing keys of its own in place meanwhile
// loses none of them. Two copies of the module take turns, so that every
// registration writes.
TEST_F(Registration, KeysThatAHostWritesMeanwhileAreKept) {
    ASSERT_EQ(SHCreateDirectoryExA(nullptr, data_.FilePath("Plugins").c_str(), nullptr), 0);
    const std::string copy = data_.FilePath("SatTunerCopy.dll");
    ASSERT_TRUE(
        CopyFileA((sim::ProgramFolder() + "SatTunerPlugin.dll").c_str(), copy.c_str(), FALSE));
    const std::string path = data_.FilePath(kRegistrationFile);
    constexpr int kKeys = 400;
    int registrations = 0;
    {
        sim::PluginLibrary library(copy);
        ASSERT_TRUE(library.Loaded());
        ComPtr<IBDAPlugin> other;
        ASSERT_EQ(library.Create()(&contract::kCLSID_SatTunerPlugin, other.GetAddressOf()), S_OK);

        std::atomic<bool> done{false};
        std::atomic<int> refused{0};
        std::thread host([&] {
            for (int k = 0; k < kKeys; ++k) {
                const std::string key = "Key" + std::to_string(k);
                if (!WritePrivateProfileStringA("Host", key.c_str(), std::to_string(k).c_str(),
                                                path.c_str())) {
                    ++refused;
                }
            }
            done = true;
        });
        while (!done) {
            IBDAPlugin* plugin = registrations % 2 ? other.Get() : plugin_.Get();
            EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
            ++registrations;
        }
        host.join();
        EXPECT_EQ(refused.load(), 0);
        EXPECT_EQ(plugin_->RegisterPlugin(), S_OK);
        EXPECT_EQ(other.Detach()->Release(), 0u);
    }
    int lost = 0;
    for (int k = 0; k < kKeys; ++k) {
        char value[16] = {};
        GetPrivateProfileStringA("Host", ("Key" + std::to_string(k)).c_str(), "", value,
                                 sizeof value, path.c_str());
        if (std::string(value) != std::to_string(k)) ++lost;
    }
    EXPECT_EQ(lost, 0) << "of " << kKeys << " keys, over " << registrations << " registrations";
    char driver[MAX_PATH] = {};
    GetPrivateProfileStringA(contract::kRegistrationSection, contract::kDriverKey, "", driver,
                             MAX_PATH, path.c_str());
    EXPECT_STREQ(driver, "SatTunerPlugin.dll");
    EXPECT_GT(registrations, 1);
    printf("  %d keys written while %d registrations ran\n", kKeys, registrations);
}

TEST_F(Registration, ReservedIsNotImplemented) {
    for (LONG value : {0L, 1L, -1L}) EXPECT_EQ(plugin_->Reserved(value), E_NOTIMPL);
}

// --- The name -----------------------------------------------------------------

std::wstring NameOf(IBDAPlugin* plugin) {
    BSTR name = nullptr;
    EXPECT_EQ(plugin->get_Name(&name), S_OK);
    EXPECT_NE(name, nullptr);
    if (!name) return L"<null>";
    const std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

using Name = Registration;

TEST_F(Name, IsEmptyBeforeAnyIsSet) { EXPECT_EQ(NameOf(plugin_.Get()), L""); }

// Texts every ANSI code page here can hold, the empty one included.
TEST_F(Name, ComesBackAsItWasSet) {
    for (const wchar_t* name : {L"Astra 19.2\u00b0E", L"a", L"  spaced  ", L"\u00b1\u00d7", L""}) {
        EXPECT_EQ(plugin_->put_Name(name), S_OK);
        EXPECT_EQ(NameOf(plugin_.Get()), name);
    }
}

TEST_F(Name, NullArgumentsAreRefused) {
    EXPECT_EQ(plugin_->put_Name(L"kept"), S_OK);
    EXPECT_EQ(plugin_->put_Name(nullptr), E_POINTER);
    EXPECT_EQ(plugin_->get_Name(nullptr), E_POINTER);
    EXPECT_EQ(NameOf(plugin_.Get()), L"kept");
}

// The name field holds 259 bytes: a longer name is cut, and nothing after
// the field is touched (the object's count sits right behind it).
TEST_F(Name, ALongNameIsCutTo259Bytes) {
    const std::wstring longName(1000, L'n');
    EXPECT_EQ(plugin_->put_Name(longName.c_str()), S_OK);
    EXPECT_EQ(NameOf(plugin_.Get()), longName.substr(0, 259));
    EXPECT_EQ(support::RefCountOf(plugin_.Get()), 1u);
}

// Under the code page 932 a cut never leaves the first byte of a character.
TEST_F(Name, ADoubleByteNameIsCutAtACharacterBoundary) {
    if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932";
    const std::wstring kana(200, L'\u3042');  // two bytes each
    const struct {
        std::wstring name;
        size_t kept;  // characters
    } rows[] = {
        {kana, 129},                    // 258 bytes
        {L"a" + kana, 130},             // 1 + 258 bytes
        {L"\u8868\u30bd" + kana, 129},  // trail bytes 0x5C, still two bytes each
    };
    for (const auto& row : rows) {
        EXPECT_EQ(plugin_->put_Name(row.name.c_str()), S_OK);
        EXPECT_EQ(NameOf(plugin_.Get()), row.name.substr(0, row.kept));
    }
    EXPECT_EQ(support::RefCountOf(plugin_.Get()), 1u);
}

// --- The host's filter graph ----------------------------------------------------

class FilterGraph : public Registration {
protected:
    void SetUp() override {
        Registration::SetUp();
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
        graphRefs_ = graph_.RefCount();
        otherRefs_ = other_.RefCount();
    }
    void TearDown() override {
        Registration::TearDown();
        EXPECT_EQ(graph_.RefCount(), graphRefs_);
        EXPECT_EQ(other_.RefCount(), otherRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // Any driver operation makes the tuner link.
    void LinkTuner() {
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin_.Get());
        ASSERT_TRUE(diseqc);
        EXPECT_EQ(diseqc->SetSwitch(contract::kSwitchNone, 0), S_OK);
    }

    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    sim::FakeGraph other_{"OtherGraph"};
    LONG graphRefs_ = 0;
    LONG otherRefs_ = 0;
};

TEST_F(FilterGraph, HoldsTheGraphByOneReference) {
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), graphRefs_ + 1);
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 7), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), graphRefs_ + 1);
}

// The host may let go of its graph once the plug-in holds it: attaching the
// same graph again must not pass its count through 0, and the plug-in's own
// release is the graph's last.
TEST_F(FilterGraph, TheGraphOnlyThePluginHoldsSurvivesBeingAttachedAgain) {
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    graph_.LetGo();
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    EXPECT_FALSE(graph_.Dead());
    EXPECT_EQ(graph_.RefCount(), 1);
    LinkTuner();  // the graph still answers
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);
    EXPECT_TRUE(graph_.Dead());
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);
}

// Replaced by another graph, a graph only the plug-in held is gone; nothing
// of the plug-in touches it again.
TEST_F(FilterGraph, AGraphReplacedIsNeverCalledAgain) {
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    LinkTuner();
    graph_.LetGo();
    EXPECT_EQ(plugin_->SetFilterGraph(&other_, 0), E_NOTIMPL);
    EXPECT_TRUE(graph_.Dead());
    LinkTuner();  // the link made in the old graph stays
}

TEST_F(FilterGraph, ANullGraphKeepsTheOneHeld) {
    EXPECT_EQ(plugin_->SetFilterGraph(nullptr, 0), E_POINTER);
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    EXPECT_EQ(plugin_->SetFilterGraph(nullptr, 0), E_POINTER);
    EXPECT_EQ(graph_.RefCount(), graphRefs_ + 1);
    LinkTuner();  // the tuner is still found through the graph held
}

// A new graph replaces the old one; the tuner link made in the old one stays
// until the graph is released.
TEST_F(FilterGraph, AnotherGraphReplacesTheOldButKeepsTheTunerLink) {
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    LinkTuner();
    EXPECT_EQ(plugin_->SetFilterGraph(&other_, 0), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), graphRefs_);
    EXPECT_EQ(other_.RefCount(), otherRefs_ + 1);
    EXPECT_GT(tuner_.Driver().RefCount(), 0);
    tuner_.Driver().ClearCalls();
    LinkTuner();
    EXPECT_EQ(tuner_.Driver().SentBlocks().size(), 1u);
}

TEST_F(FilterGraph, ReleaseDropsTheTunerLinkThenTheGraphOnce) {
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);  // nothing held yet
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    LinkTuner();
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), graphRefs_);
    EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    EXPECT_LT(tuner_.Driver().LastReleaseOrder(), graph_.LastReleaseOrder());
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), graphRefs_);
}

TEST_F(FilterGraph, TheLastReleaseLetsGoOfGraphAndTunerLink) {
    EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    LinkTuner();
    EXPECT_GT(tuner_.OutstandingReferences(), 0);
    // TearDown releases the plug-in and checks every count.
}

}  // namespace
