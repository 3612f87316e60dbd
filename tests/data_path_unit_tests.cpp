// Where the plug-in's files go: the common application data folder, beneath
// the sub-folder that the host's "VersionInfo.dll" names, with the missing
// folders created. This program also runs staged beside the stdcall
// substitute (SATTUNER_TEST_STAGE=stdcall) and with no library beside it
// (SATTUNER_TEST_STAGE=nolibrary), and again under the code page 932.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DataPath.h"
#include "PluginHost.h"
#include "SuiteEnvironment.h"
#include "TestDataFolder.h"
#include "ThreadsAtOnce.h"
#include "VersionInfoCalls.h"

namespace {

using support::CommonAppData;
using support::RemoveTree;
using support::SetEnv;
using support::TestDataFolder;

std::string Stage() {
    char stage[32] = "cdecl";
    GetEnvironmentVariableA("SATTUNER_TEST_STAGE", stage, sizeof stage);
    return stage;
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool Exists(const std::string& path) { return PathFileExistsA(path.c_str()) != FALSE; }

// Names of the entries in a folder, "." and ".." left out.
std::vector<std::string> EntriesOf(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// A folder name no other test or run uses; whatever an earlier run of this
// suite left under it goes first.
std::string UniqueName(const char* stem, const std::string& parent) {
    static int next = 0;
    const std::string name =
        std::string(stem) + "-" + support::SuiteName() + "-" + std::to_string(++next);
    RemoveTree(parent + "\\" + name);
    return name;
}

struct Resolved {
    BOOL result;
    std::string path;
};

Resolved Resolve(const char* subPath) {
    char out[MAX_PATH];
    memset(out, 0xCC, sizeof out);
    const BOOL result = sattuner::ResolveDataPath(out, MAX_PATH, subPath);
    return {result, std::string(out, strnlen(out, sizeof out))};
}

#if defined(__i386__)
// Calls fn(section, key, buffer, size, 0xFF) and answers how many bytes of
// arguments it popped itself: 20 for stdcall, 0 for cdecl.
extern "C" int __cdecl data_path_bytes_popped_by(FARPROC fn, const char* section, const char* key,
                                                 char* buffer, int size);
asm(R"(
    .text
    .globl _data_path_bytes_popped_by
_data_path_bytes_popped_by:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl $0xFF
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    movl %esp, %ebx
    call *8(%ebp)
    movl %esp, %eax
    subl %ebx, %eax
    leal -4(%ebp), %esp
    popl %ebx
    popl %ebp
    ret
)");
#endif

// The staged copies are only worth running if the right library sits beside
// them: none, or the one whose calling convention the stage names.
TEST(Staging, LibraryBesideTheProgramMatchesTheStage) {
    const std::string library = sim::ProgramFolder() + contract::kVersionLibrary;
    if (Stage() == "nolibrary") {
        EXPECT_FALSE(Exists(library));
        return;
    }
    ASSERT_TRUE(Exists(library));
    HMODULE module = LoadLibraryA(library.c_str());
    ASSERT_NE(module, nullptr);
    FARPROC function = GetProcAddress(module, contract::kVersionFunction);
    EXPECT_NE(function, nullptr);
#if defined(__i386__)
    if (function) {
        char answer[MAX_PATH] = {};
        EXPECT_EQ(data_path_bytes_popped_by(function, contract::kVersionSection,
                                            contract::kVersionKey, answer, MAX_PATH),
                  Stage() == "stdcall" ? 20 : 0);
    }
#endif
    FreeLibrary(module);
}

// --- Without the library: the common application data folder itself --------

class WithoutLibrary : public testing::Test {
protected:
    void SetUp() override {
        if (Stage() != "nolibrary") GTEST_SKIP() << "runs staged without VersionInfo.dll";
        // The common folder itself: whatever an earlier run left there goes.
        RemoveTree(plugins_);
        RemoveTree(CommonAppData() + "\\" + contract::kPositionFile);
    }
    void TearDown() override {
        RemoveTree(plugins_);
        RemoveTree(CommonAppData() + "\\" + contract::kPositionFile);
    }

    const std::string plugins_ = CommonAppData() + "\\Plugins";
};

TEST_F(WithoutLibrary, FirstRunGivesTheFileInTheCommonFolderAndCreatesNothing) {
    const Resolved resolved = Resolve("MotorPosition.ini");
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, CommonAppData() + "\\MotorPosition.ini");
    EXPECT_FALSE(Exists(resolved.path));
}

TEST_F(WithoutLibrary, FirstRunCreatesThePluginsFolderButNotTheFile) {
    const Resolved resolved = Resolve("Plugins\\plugins.ini");
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, plugins_ + "\\plugins.ini");
    EXPECT_TRUE(IsFolder(plugins_));
    EXPECT_FALSE(Exists(resolved.path));
}

TEST_F(WithoutLibrary, PluginRegistersIntoTheCommonFolder) {
    auto plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
    char driver[MAX_PATH] = {};
    GetPrivateProfileStringA(contract::kRegistrationSection, contract::kDriverKey, "", driver,
                             MAX_PATH,
                             (CommonAppData() + "\\" + contract::kRegistrationFile).c_str());
    EXPECT_STREQ(driver, "SatTunerPlugin.dll");
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

// --- With the library: each test's own sub-folder ---------------------------

class DataPath : public testing::Test {
protected:
    void SetUp() override {
        if (Stage() == "nolibrary") GTEST_SKIP() << "needs VersionInfo.dll beside the program";
    }
    void TearDown() override {
        for (const std::string& folder : extraFolders_) RemoveTree(folder);
    }
    // A folder straight under the common folder, removed after the test.
    std::string OwnTopFolder(const char* stem) {
        const std::string name = UniqueName(stem, CommonAppData());
        extraFolders_.push_back(CommonAppData() + "\\" + name);
        return name;
    }

    std::vector<std::string> extraFolders_;
};

TEST_F(DataPath, GivesTheFileBeneathTheHostsSubfolder) {
    TestDataFolder data;
    const Resolved resolved = Resolve("MotorPosition.ini");
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, data.FilePath("MotorPosition.ini"));
    EXPECT_TRUE(IsFolder(data.Path()));
    EXPECT_FALSE(data.Exists("MotorPosition.ini"));
}

// One call of the library beside the program for each path, with the
// arguments the host's library takes.
TEST_F(DataPath, AsksTheHostsLibraryOnceWithItsArguments) {
    TestDataFolder data;
    for (const char* subPath : {contract::kPositionFile, contract::kRegistrationFile}) {
        SCOPED_TRACE(subPath);
        support::ForgetVersionInfoCalls();
        EXPECT_TRUE(Resolve(subPath).result);
        const std::vector<support::VersionInfoCall> calls = support::VersionInfoCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(lstrcmpiA(calls[0].library.c_str(),
                            (sim::ProgramFolder() + contract::kVersionLibrary).c_str()),
                  0)
            << calls[0].library;
        EXPECT_EQ(support::ArgumentsOf(calls[0]), support::ExpectedArguments());
    }
}

TEST_F(DataPath, CreatesBothLevelsOfANewTwoLevelSubfolder) {
    const std::string outer = OwnTopFolder("SatTunerOuter");
    TestDataFolder data(outer + "\\Inner");
    ASSERT_FALSE(Exists(CommonAppData() + "\\" + outer));
    const Resolved resolved = Resolve("MotorPosition.ini");
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, CommonAppData() + "\\" + outer + "\\Inner\\MotorPosition.ini");
    EXPECT_TRUE(IsFolder(data.Path()));
}

// However the host writes its sub-folder, it joins with exactly one backslash.
TEST_F(DataPath, JoinsTheSubfolderWithOneBackslash) {
    for (const char* form : {"%s", "%s\\", "\\%s"}) {
        SCOPED_TRACE(form);
        const std::string name = OwnTopFolder("SatTunerJoin");
        char answer[MAX_PATH];
        snprintf(answer, sizeof answer, form, name.c_str());
        SetEnv("SATTUNER_SIM_APPDATAPATH", answer);
        const Resolved resolved = Resolve("MotorPosition.ini");
        EXPECT_TRUE(resolved.result);
        EXPECT_EQ(resolved.path, CommonAppData() + "\\" + name + "\\MotorPosition.ini");
    }
    SetEnv("SATTUNER_SIM_APPDATAPATH", support::SuiteSubfolder().c_str());
}

TEST_F(DataPath, LeavesTheSubfolderOutWhenTheLibraryGivesNone) {
    for (const char* mode : {"empty", "fail"}) {
        SCOPED_TRACE(mode);
        TestDataFolder data;
        SetEnv("SATTUNER_SIM_VI_MODE", mode);
        const Resolved resolved = Resolve("MotorPosition.ini");
        EXPECT_TRUE(resolved.result);
        EXPECT_EQ(resolved.path, CommonAppData() + "\\MotorPosition.ini");
        EXPECT_EQ(resolved.path.find("\\\\"), std::string::npos);
        EXPECT_FALSE(Exists(data.Path()));
    }
}

// The library fills all 260 bytes without a terminator: the answer is cut at
// 259 bytes, which leaves no room for the rest of the path.
TEST_F(DataPath, AnUnterminatedAnswerGivesAnEmptyPath) {
    TestDataFolder data;
    SetEnv("SATTUNER_SIM_VI_MODE", "unterminated");
    const Resolved resolved = Resolve("MotorPosition.ini");
    EXPECT_FALSE(resolved.result);
    EXPECT_EQ(resolved.path, "");
}

struct SubPathCase {
    const char* subPath;
    std::vector<const char*> folders;  // created, relative to the data folder
    const char* absent;                // not created (nullptr: nothing to check)
};

void ExpectSubPathLaidOut(const SubPathCase& row) {
    SCOPED_TRACE(row.subPath);
    TestDataFolder data;
    const Resolved resolved = Resolve(row.subPath);
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, data.Path() + "\\" + row.subPath);
    for (const char* folder : row.folders) EXPECT_TRUE(IsFolder(data.FilePath(folder))) << folder;
    if (row.absent) {
        EXPECT_FALSE(data.Exists(row.absent));
    }
    // Nothing beside the first component: no stray folder from a misread
    // separator.
    EXPECT_EQ(EntriesOf(data.Path()).size(), 1u);
}

// A component is a file name only when it is the last one and holds a dot.
TEST_F(DataPath, CreatesTheFoldersOfTheSubPath) {
    const SubPathCase rows[] = {
        {"Plugins\\plugins.ini", {"Plugins"}, "Plugins\\plugins.ini"},
        {"a\\b\\c.txt", {"a", "a\\b"}, "a\\b\\c.txt"},
        {"Cache", {"Cache"}, nullptr},
        {"v1.2\\Cache", {"v1.2", "v1.2\\Cache"}, nullptr},
        {"Store.d\\", {"Store.d"}, nullptr},
    };
    for (const SubPathCase& row : rows) ExpectSubPathLaidOut(row);
}

// Under the code page 932 the second byte of a character may be 0x5C; it is
// never a backslash: "\x95\x5c" and "\x83\x5c" are one character each.
TEST_F(DataPath, DoubleByteCharactersAreNeverSplitAtTheirSecondByte) {
    if (GetACP() != 932) GTEST_SKIP() << "needs the ANSI code page 932";
    const SubPathCase rows[] = {
        {"\x95\x5c\\positions.ini", {"\x95\x5c"}, "\x95\x5c\\positions.ini"},
        {"\x83\x5c", {"\x83\x5c"}, nullptr},
        {"\x83\x5c\\\x95\x5c", {"\x83\x5c", "\x83\x5c\\\x95\x5c"}, nullptr},
        // The dot follows the last real backslash: a file name.
        {"Dir\\v1.\x95\x5c", {"Dir"}, "Dir\\v1.\x95\x5c"},
    };
    for (const SubPathCase& row : rows) ExpectSubPathLaidOut(row);
}

// A file standing where a folder should be: the deeper folders are not made,
// the answer is false, and the path is handed back all the same.
TEST_F(DataPath, StopsAtAFolderThatCannotBeCreated) {
    TestDataFolder data;
    data.Write("Blocker", "not a folder");
    const Resolved resolved = Resolve("Blocker\\Deeper\\file.ini");
    EXPECT_FALSE(resolved.result);
    EXPECT_EQ(resolved.path, data.FilePath("Blocker\\Deeper\\file.ini"));
    EXPECT_FALSE(IsFolder(data.FilePath("Blocker")));
    EXPECT_FALSE(data.Exists("Blocker\\Deeper"));
}

TEST_F(DataPath, WithoutASubPathGivesTheDataFolder) {
    TestDataFolder data;
    const Resolved resolved = Resolve(nullptr);
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path, data.Path());
    EXPECT_TRUE(IsFolder(data.Path()));
}

TEST_F(DataPath, ANullOutputBufferCreatesNothing) {
    TestDataFolder data;
    EXPECT_FALSE(sattuner::ResolveDataPath(nullptr, MAX_PATH, "Plugins\\plugins.ini"));
    EXPECT_FALSE(Exists(data.Path()));
}

// The path, its terminator and zeros up to the size given; nothing beyond it.
// A size too small for the path gives an empty string.
TEST_F(DataPath, FillsTheBufferUpToTheSizeGiven) {
    TestDataFolder data;
    const std::string full = data.FilePath("MotorPosition.ini");
    const struct {
        int size;
        BOOL result;
        std::string path;
    } rows[] = {
        {MAX_PATH, TRUE, full},
        {static_cast<int>(full.size()) + 1, TRUE, full},
        {static_cast<int>(full.size()), FALSE, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        char out[MAX_PATH + 40];
        memset(out, 0xCC, sizeof out);
        EXPECT_EQ(sattuner::ResolveDataPath(out, row.size, "MotorPosition.ini"), row.result);
        EXPECT_EQ(std::string(out), row.path);
        for (int i = static_cast<int>(row.path.size()); i < row.size; ++i) {
            ASSERT_EQ(out[i], '\0') << "byte " << i;
        }
        for (size_t i = static_cast<size_t>(row.size); i < sizeof out; ++i) {
            ASSERT_EQ(static_cast<BYTE>(out[i]), 0xCC) << "byte " << i;
        }
    }
}

// 259 characters fit a MAX_PATH buffer; one more gives an empty path and
// false, and no folder is made for it.
TEST_F(DataPath, APathLongerThan259CharactersIsRefused) {
    TestDataFolder data;
    const size_t base = data.Path().size() + 1;  // with the joining backslash
    ASSERT_LT(base + 5, 259u);
    const std::string fits = std::string(259 - base - 4, 'f') + ".ini";
    const std::string tooLong = "Deep\\" + std::string(260 - base - 5 - 4, 'f') + ".ini";

    const Resolved refused = Resolve(tooLong.c_str());
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.path, "");
    EXPECT_FALSE(Exists(data.Path()));

    const Resolved resolved = Resolve(fits.c_str());
    EXPECT_TRUE(resolved.result);
    EXPECT_EQ(resolved.path.size(), 259u);
    EXPECT_EQ(resolved.path, data.FilePath(fits));
}

// Hosts started together make the same folders together: a folder that
// another made between our look and our try counts as made, and the folders
// below it are made too.
TEST_F(DataPath, AFolderMadeByAnotherMeanwhileCountsAsMade) {
    TestDataFolder data;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const std::string folder = data.FilePath("r" + std::to_string(round) + "\\a\\b\\c\\d");
        const std::string file = folder + "\\MotorPosition.ini";
        std::atomic<int> failed{0};
        support::RunOnThreadsAtOnce(8, [&](int) {
            if (!sattuner::CreateFolderPath(file.c_str())) ++failed;
        });
        ASSERT_EQ(failed.load(), 0);
        EXPECT_TRUE(IsFolder(folder));
    }
}

// Wine maps \\server\share to dosdevices\unc\server\share in its prefix, so
// a share is a folder the test can make, or leave out.
class UncShare : public testing::Test {
protected:
    void SetUp() override {
        char prefix[MAX_PATH] = {};
        if (!GetEnvironmentVariableA("WINEPREFIX", prefix, MAX_PATH)) {
            GTEST_SKIP() << "needs Wine's mapping of UNC names";
        }
        std::string unc = std::string("Z:") + prefix + "/dosdevices/unc";
        for (char& c : unc) {
            if (c == '/') c = '\\';
        }
        CreateDirectoryA(unc.c_str(), nullptr);
        server_ = UniqueName("sattuner", unc);
        serverFolder_ = unc + "\\" + server_;
        ASSERT_TRUE(CreateDirectoryA(serverFolder_.c_str(), nullptr));
    }
    void TearDown() override {
        if (!serverFolder_.empty()) RemoveTree(serverFolder_);
    }

    std::string Share() const { return "\\\\" + server_ + "\\share"; }
    std::string ShareFolder() const { return serverFolder_ + "\\share"; }

    std::string server_;
    std::string serverFolder_;
};

TEST_F(UncShare, CreatesTheFoldersBelowTheShare) {
    ASSERT_TRUE(CreateDirectoryA(ShareFolder().c_str(), nullptr));
    EXPECT_TRUE(sattuner::CreateFolderPath((Share() + "\\Data\\Plugins\\plugins.ini").c_str()));
    EXPECT_TRUE(IsFolder(ShareFolder() + "\\Data\\Plugins"));
    EXPECT_FALSE(Exists(ShareFolder() + "\\Data\\Plugins\\plugins.ini"));
}

TEST_F(UncShare, NeverCreatesTheShare) {
    EXPECT_FALSE(sattuner::CreateFolderPath((Share() + "\\Data\\plugins.ini").c_str()));
    EXPECT_FALSE(Exists(ShareFolder()));
}

// Constructing a plug-in resolves its position file: the data folder is made,
// the file is not.
TEST_F(DataPath, ANewPluginMakesItsDataFolderButNoFile) {
    TestDataFolder data;
    auto plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    EXPECT_TRUE(IsFolder(data.Path()));
    EXPECT_TRUE(EntriesOf(data.Path()).empty());
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

}  // namespace
