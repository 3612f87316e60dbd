// Damaged or misplaced files in the data folder: the object is still
// created, still works, and writes only the file an operation has to write;
// every other byte in the folder stays as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <shlobj.h>

#include "FolderSnapshot.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::FolderSnapshot;
using support::TestDataFolder;

// References to the contract's own names, so the char arrays keep their type and these tests
// follow the contract without a copy of the text.
constexpr auto& kPositionFile = contract::kPositionFile;
constexpr auto& kRegistrationFile = contract::kRegistrationFile;
// The most records an object loads, whatever count the file claims: with a count of 2,000,000,000
// the last index that answers is 9999.
constexpr LONG kMostEntriesRead = 10000;
// What a store answers when the file's count is beyond that bound. Reading still works then, cut
// to the first 10000 records.
const HRESULT kBeyondTheBound = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
const HRESULT kAccessDenied = HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
// A file that a store can't rewrite without damage: left as it is.
const HRESULT kUnsafeFile = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// Builds little-endian UTF-16 from ASCII by putting a zero byte after each character: "[P" becomes
// FF FE 5B 00 50 00. Text beyond ASCII would come out wrong, as each byte is widened on its own.
std::string Utf16File(const std::string& ascii) {
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// The fixed seed gives the same bytes on each run, so a failure can be repeated. The size must be
// at least 1, because the first byte is overwritten.
std::string JunkBytes(size_t size) {
    std::mt19937 random(20240611u);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    bytes[0] = 'J';  // not a byte-order mark
    return bytes;
}

// Puts three good records ahead of the filler, which has a section of its own, so the expected
// list stays at three. Lines of 1004 bytes are added until the size reaches 10 MiB, going past it
// by less than one line.
std::string HugeFile() {
    std::string bytes = "[Position]\r\n0=3\r\n1=Astra,1\r\n2=Hotbird,2\r\n3=Thor,3\r\n[Filler]\r\n";
    const std::string line = "f=" + std::string(1000, 'x') + "\r\n";
    while (bytes.size() < 10u * 1024 * 1024) bytes += line;
    return bytes;
}

// Reads one value straight from the file through the platform's profile call, so that a check
// doesn't lean on the object under test. Key 0 is the count, and key n is the record that
// GetPositionName knows as index n - 1. A missing key gives an empty string.
std::string EntryOf(const TestDataFolder& data, int key) {
    char name[16];
    snprintf(name, sizeof name, "%d", key);
    char value[MAX_PATH] = {};
    GetPrivateProfileStringA("Position", name, "", value, MAX_PATH,
                             data.FilePath(kPositionFile).c_str());
    return value;
}

// Writes a file of the data folder, making the folders on its way.
void WriteNested(const TestDataFolder& data, const std::string& relative,
                 const std::string& bytes) {
    const std::string path = data.FilePath(relative);
    // Cutting the path at its last backslash leaves the folder to make, so
    // "Plugins\plugins.ini\keep.txt" makes a folder named plugins.ini. The result is ignored
    // because a folder that already exists is reported as an error too; if the folder can't be
    // made, the write that follows has nowhere to go.
    SHCreateDirectoryExA(nullptr, path.substr(0, path.rfind('\\')).c_str(), nullptr);
    data.Write(relative, bytes);
}

// Takes a bare file name. The platform's profile calls resolve a name without a path to the
// Windows folder, so a file found there shows that a path was lost on the way. Any failure to get
// the attributes counts as absent.
bool InWindowsFolder(const char* file) {
    char path[MAX_PATH] = {};
    GetWindowsDirectoryA(path, MAX_PATH);
    return GetFileAttributesA((std::string(path) + "\\" + file).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// What an object made over one damaged position file must show.
struct PositionFileCase {
    const char* what;
    // Runs on a fresh data folder before the plug-in is created, so the object meets the damage
    // from its first read.
    std::function<void(const TestDataFolder&)> damage;
    LONG count;                                        // records loaded
    // Only the indexes worth naming are listed; ReadAll still reads each one up to the count. An
    // empty name stands for a record that the count promises but the file doesn't name.
    std::vector<std::pair<ULONG, std::string>> names;  // index -> name
    // The lowest number from 1 up that no record holds. It is 0 in the cases whose store is
    // refused, where it isn't looked at.
    BYTE newNumber;                                    // a new name's number
    HRESULT stored;       // the store's answer: a failed one sends and writes nothing
    HRESULT read = S_OK;  // every lookup's answer when the file can't be read
};

// One tuner and one graph serve all the cases of a test, while each case has its own folder and
// plug-in. A reference that one case leaks therefore shows in TearDown, and the driver's record
// has to be cleared before each case's store.
class DamagedFiles : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        // The counts are taken after the filter has joined the graph, so that what the graph
        // itself holds is part of the baseline and only the plug-in's references can make a
        // difference.
        graphRefs_ = graph_.RefCount();
        tunerRefs_ = tuner_.RefCount();
    }

    void TearDown() override {
        EXPECT_EQ(graph_.RefCount(), graphRefs_);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
        // Checked after each test, since an entry written to the wrong place would not show in the
        // snapshots, which cover the data folder alone.
        EXPECT_FALSE(InWindowsFolder(kPositionFile));
        EXPECT_FALSE(InWindowsFolder("plugins.ini"));
    }

    // The message of the last block the driver accepted.
    std::vector<BYTE> LastMessage() {
        const std::vector<sim::DriverBlock> blocks = tuner_.Driver().SentBlocks();
        // With nothing sent the result is empty, so a comparison with an expected message fails
        // cleanly instead of reading the back of an empty vector.
        if (blocks.empty()) return {};
        const sim::DriverBlock& last = blocks.back();
        return std::vector<BYTE>(last.message, last.message + last.messageLength);
    }

    size_t SentCount() { return tuner_.Driver().SentBlocks().size(); }

    // Reads everything an object offers; none of it may write a byte.
    void ReadAll(IDiseqcControl* diseqc, const PositionFileCase& c) {
        if (FAILED(c.read)) {
            // A file that can't be read is no empty store: each lookup says so.
            LONG count = -1;
            // Both outputs start with values that no lookup would give, to prove below that a
            // failed read leaves the caller's variables untouched.
            char name[8] = "kept";
            EXPECT_EQ(diseqc->GetPositionCount(&count), c.read);
            EXPECT_EQ(diseqc->GetPositionName(0, name, sizeof name), c.read);
            EXPECT_EQ(diseqc->FindPosition("No such site", &count), c.read);
            EXPECT_EQ(diseqc->GotoPositionByName("No such site"), c.read);
            // No graph is attached yet when ReadAll runs, so this also shows that the read error
            // is answered ahead of the missing tuner, even for a move by number.
            EXPECT_EQ(diseqc->GotoPosition(1), c.read);
            EXPECT_EQ(count, -1);
            EXPECT_STREQ(name, "kept");
            return;
        }
        LONG count = -1;
        ASSERT_EQ(diseqc->GetPositionCount(&count), S_OK);
        // A wrong count ends the helper here, since the loop and the index past the end both build
        // on it.
        ASSERT_EQ(count, c.count);
        for (ULONG i = 0; i < static_cast<ULONG>(count); ++i) {
            char name[MAX_PATH];
            // Filled with a letter so that a missing terminator is seen: strnlen would then give
            // MAX_PATH, and the check for a smaller length would fail.
            memset(name, 'Z', sizeof name);
            ASSERT_EQ(diseqc->GetPositionName(i, name, MAX_PATH), S_OK) << "index " << i;
            ASSERT_LT(strnlen(name, MAX_PATH), static_cast<size_t>(MAX_PATH));
        }
        // The index equal to the count is the first one past the end; for an empty list that is
        // index 0.
        char past[8];
        EXPECT_EQ(diseqc->GetPositionName(static_cast<ULONG>(count), past, sizeof past),
                  E_OUTOFMEMORY);
        for (const auto& known : c.names) {
            char name[MAX_PATH] = {};
            ASSERT_EQ(diseqc->GetPositionName(known.first, name, MAX_PATH), S_OK);
            EXPECT_EQ(std::string(name), known.second) << "index " << known.first;
        }
        LONG number = -1;
        EXPECT_EQ(diseqc->FindPosition("No such site", &number), E_FAIL);
        // A name that isn't found sets the number to 0, unlike a failed read, which leaves it as
        // it was.
        EXPECT_EQ(number, 0);
        EXPECT_EQ(diseqc->GotoPositionByName("No such site"), E_FAIL);
    }

    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    LONG graphRefs_ = 0;
    LONG tunerRefs_ = 0;
};

// Each case goes through the same steps: damage the folder, take a snapshot, create the object,
// read everything, compare, then attach the graph, store one new name and compare again. The order
// matters: the first comparison proves that creating and reading write nothing, and the second
// then shows the store's work alone.
TEST_F(DamagedFiles, PositionFileStillLoadsAndOnlyTheStoreWritesIt) {
    const std::string twoSites = "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Hotbird,2\r\n";
    const std::vector<PositionFileCase> cases = {
        {"junk bytes",
         [](const TestDataFolder& d) { d.Write(kPositionFile, JunkBytes(4096)); },
         0,
         {},
         1,
         S_OK},
        {"an empty file",
         [](const TestDataFolder& d) { d.Write(kPositionFile, ""); },
         0,
         {},
         1,
         S_OK},
        {"a UTF-16 file",
         [&](const TestDataFolder& d) { d.Write(kPositionFile, Utf16File(twoSites)); },
         2,
         {{0, "Astra"}, {1, "Hotbird"}},
         0,
         kUnsafeFile},
        {"a 10 MB file",
         [](const TestDataFolder& d) { d.Write(kPositionFile, HugeFile()); },
         3,
         {{0, "Astra"}, {1, "Hotbird"}, {2, "Thor"}},
         4,
         S_OK},
        {"a count of 2,000,000,000",
         [](const TestDataFolder& d) {
             // Keys 1 to 3 give their names, and the indexes from 3 to 9999 have no key and load
             // as empty names.
             d.Write(kPositionFile,
                     "[Position]\r\n0=2000000000\r\n1=Astra,1\r\n2=Hotbird,2\r\n3=Thor,3\r\n");
         },
         kMostEntriesRead,
         {{0, "Astra"}, {2, "Thor"}, {3, ""}, {9999, ""}},
         0,
         kBeyondTheBound},
        {"a negative count",
         [&](const TestDataFolder& d) {
             // The list loads as empty although keys 1 and 2 exist. A store that went by that
             // count would put its record at key 1, over Astra, so it is refused.
             d.Write(kPositionFile, "[Position]\r\n0=-5\r\n1=Astra,1\r\n2=Hotbird,2\r\n");
         },
         0,
         {},
         0,
         kUnsafeFile},
        {"a count larger than the entries",
         [](const TestDataFolder& d) {
             // Indexes 2 to 4 load as empty names and take up no number. The new name therefore
             // gets number 3, the first after 1 and 2, but goes to key 6, after the five records
             // counted.
             d.Write(kPositionFile, "[Position]\r\n0=5\r\n1=Astra,1\r\n2=Hotbird,2\r\n");
         },
         5,
         {{0, "Astra"}, {1, "Hotbird"}, {2, ""}, {4, ""}},
         3,
         S_OK},
        {"numbers above 255 and negative",
         [](const TestDataFolder& d) {
             // None of the first three numbers fits one byte, so none takes a slot. Only 5 is in
             // use, and the new name gets 1.
             d.Write(kPositionFile,
                     "[Position]\r\n0=4\r\n1=Big,300\r\n2=Neg,-1\r\n3=Minus,-300\r\n"
                     "4=Ok,5\r\n");
         },
         4,
         {{0, "Big"}, {1, "Neg"}, {2, "Minus"}, {3, "Ok"}},
         1,
         S_OK},
        {"lines without '='",
         [](const TestDataFolder& d) {
             // The count of 3 decides what is loaded, and the stray lines are passed over. "2=42"
             // has no comma, so 42 is its name and not its number; "3=,7" has an empty name. With
             // 1 held by Astra, the new name gets 2.
             d.Write(kPositionFile,
                     "[Position]\r\n0=3\r\nno equals sign\r\n1=Astra,1\r\n\x01\x02\x7F\r\n"
                     "2=42\r\n=orphan\r\n3=,7\r\n");
         },
         3,
         {{0, "Astra"}, {1, "42"}, {2, ""}},
         2,
         S_OK},
        {"a folder where the file should be",
         [](const TestDataFolder& d) {
             d.Write("keep.txt", "");
             // This call makes only the last folder of a path, so the data folder has to be there
             // first.
             CreateDirectoryA(d.FilePath(kPositionFile).c_str(), nullptr);
             // A file inside keeps the folder from being removed as an empty one, and its bytes
             // are part of the snapshot.
             d.Write(std::string(kPositionFile) + "\\keep.txt", "kept");
         },
         0,
         {},
         0,
         kAccessDenied,
         kAccessDenied},
    };

    for (const PositionFileCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolder data;
        c.damage(data);
        // Taken before the plug-in exists, so that a write made while it is created counts as a
        // difference too.
        const FolderSnapshot before = support::SnapshotOf(data.Path());

        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ReadAll(diseqc.Get(), c);
        // A failed ASSERT in ReadAll leaves only that helper, so the test has to stop here by
        // itself.
        if (HasFatalFailure()) return;
        EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");

        // E_NOTIMPL is the answer even when the graph is taken: the store below reaches the driver
        // through it.
        ASSERT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        tuner_.Driver().ClearCalls();
        ASSERT_EQ(diseqc->StorePosition("New site"), c.stored);
        const FolderSnapshot after = support::SnapshotOf(data.Path());
        LONG number = 0;
        if (c.stored == S_OK) {
            // The last byte is the slot number. The byte before it is 0x6A for a store; a move to
            // a position sends 0x6B there.
            EXPECT_EQ(LastMessage(), (std::vector<BYTE>{0xE0, 0x31, 0x6A, c.newNumber}));
            EXPECT_TRUE(support::SameExcept(before, after, {kPositionFile}))
                << support::DifferencesOf(before, after);
            // Key 0 holds the count, so a new record goes to key count + 1. For the 10 MB file
            // with three records that is key 4 with "New site,4", and the count becomes 4.
            EXPECT_EQ(EntryOf(data, c.count + 1), "New site," + std::to_string(c.newNumber));
            EXPECT_EQ(EntryOf(data, 0), std::to_string(c.count + 1));
            // Looked up in capitals to show that case doesn't matter, and in the same object,
            // whose list must have taken in the new record.
            EXPECT_EQ(diseqc->FindPosition("NEW SITE", &number), S_OK);
            EXPECT_EQ(number, c.newNumber);
        } else {
            // Refused before the positioner is told: list and file agree.
            EXPECT_EQ(SentCount(), 0u);
            EXPECT_EQ(support::DifferencesOf(before, after), "");
            // The refused name must not linger in the object's list. Where the file can't be read
            // at all, the lookup gives that error instead of "not found".
            EXPECT_EQ(diseqc->FindPosition("NEW SITE", &number), FAILED(c.read) ? c.read : E_FAIL);
        }
        // This interface holds a reference to the plug-in, so it goes first. Detach then hands
        // over the raw pointer, whose Release returns the count; anything but 0 is a leaked
        // reference.
        diseqc.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }
}

// Every refusal that needs no positioner comes before the positioner is told
// anything: a file the store can't replace, one it could damage, and one it
// can't read to its end. Each answers its error with no block offered to
// the driver and every byte of the folder as it was, so that no position is
// ever stored that no name leads to.
TEST_F(DamagedFiles, AStoreRefusesBeforeAnyCommandWhatNeedsNoPositioner) {
    // Kept apart from the count line, so that the cases about the count differ from a good file in
    // that one line only.
    const std::string entries = "1=Astra,1\r\n2=Hotbird,2\r\n";
    const std::string twoSites = "[Position]\r\n0=2\r\n" + entries;
    // The name of the copy that a store makes beside the file. The cases below block it with a
    // folder or a read-only file while the position file itself is in order.
    const std::string copy = std::string(kPositionFile) + ".new";
    const struct {
        const char* what;
        std::function<void(const TestDataFolder&)> damage;
        HRESULT refused;
    } cases[] = {
        {"a read-only file",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, twoSites);
             // Set after the write, since the attribute would keep the test from writing its own
             // file.
             SetFileAttributesA(d.FilePath(kPositionFile).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         kAccessDenied},
        {"a folder in the file's place",
         [](const TestDataFolder& d) { WriteNested(d, "MotorPosition.ini\\keep.txt", "kept"); },
         kAccessDenied},
        {"a folder in the copy's place",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, twoSites);
             WriteNested(d, copy + "\\keep.txt", "kept");
         },
         kAccessDenied},
        {"a read-only copy left beside the file",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, twoSites);
             d.Write(copy, "[Position]\r\n0=1\r\n");
             SetFileAttributesA(d.FilePath(copy).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         kAccessDenied},
        {"a UTF-16 file",
         [&](const TestDataFolder& d) { d.Write(kPositionFile, Utf16File(twoSites)); },
         kUnsafeFile},
        {"a file that starts with the UTF-8 mark",
         [&](const TestDataFolder& d) { d.Write(kPositionFile, "\xEF\xBB\xBF" + twoSites); },
         kUnsafeFile},
        {"a negative count",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, "[Position]\r\n0=-2\r\n" + entries);
         },
         kUnsafeFile},
        {"a count in words",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, "[Position]\r\n0=two\r\n" + entries);
         },
         kUnsafeFile},
        // Read as the number 2, which names the entries present: only the
        // text after it is wrong.
        {"a count with text after its digits",
         [&](const TestDataFolder& d) {
             d.Write(kPositionFile, "[Position]\r\n0=2abc\r\n" + entries);
         },
         kUnsafeFile},
        {"a count below the keys present",
         [&](const TestDataFolder& d) {
             // Key 2 is present but not counted. A new record would go to key 2, the count plus
             // one, and overwrite Hotbird.
             d.Write(kPositionFile, "[Position]\r\n0=1\r\n" + entries);
         },
         kUnsafeFile},
        {"a count beyond what is read",
         [&](const TestDataFolder& d) {
             // Has an error of its own, unlike the other bad counts: the number is well formed but
             // larger than what an object reads.
             d.Write(kPositionFile, "[Position]\r\n0=2000000000\r\n" + entries);
         },
         kBeyondTheBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolder data;
        c.damage(data);
        const FolderSnapshot before = support::SnapshotOf(data.Path());
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        tuner_.Driver().ClearCalls();

        EXPECT_EQ(diseqc->StorePosition("New site"), c.refused);
        // The whole record of calls must be empty, which asks for more than an empty list of sent
        // blocks.
        EXPECT_TRUE(tuner_.Driver().Calls().empty());
        EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");
        diseqc.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }
}

// A record whose number doesn't fit the positioner's one byte is kept as the
// file holds it and never driven to: its low byte would name another slot.
// Stored again, it takes a free slot as a new name does.
TEST_F(DamagedFiles, OutOfRangeNumbersAreNeverSentToThePositioner) {
    TestDataFolder data;
    data.Write(kPositionFile,
               "[Position]\r\n0=4\r\n1=Big,300\r\n2=Neg,-1\r\n3=Low,-255\r\n4=Ok,5\r\n");
    const FolderSnapshot before = support::SnapshotOf(data.Path());
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ASSERT_TRUE(plugin);
    ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
    ASSERT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);

    LONG number = 0;
    EXPECT_EQ(diseqc->FindPosition("big", &number), S_OK);
    // The lookup reports the number as the file has it, not its low byte, which would be 44.
    EXPECT_EQ(number, 300);
    for (const char* name : {"Big", "Neg", "Low"}) {
        EXPECT_EQ(diseqc->GotoPositionByName(name), E_INVALIDARG) << name;
    }
    // The range check holds for a move by number as well as by name. The low byte of -255 is 1, a
    // valid slot, so a plain cast to a byte would move the dish to a wrong position.
    for (LONG n : {300L, -1L, -255L}) EXPECT_EQ(diseqc->GotoPosition(n), E_INVALIDARG) << n;
    EXPECT_EQ(SentCount(), 0u);
    EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");

    // A record in range still works in the same list, so the bad ones beside it don't block the
    // file.
    EXPECT_EQ(diseqc->GotoPositionByName("OK"), S_OK);
    EXPECT_EQ(LastMessage(), (std::vector<BYTE>{0xE0, 0x31, 0x6B, 0x05}));

    const struct {
        const char* name;
        BYTE slot;
    } stores[] = {{"Big", 1}, {"Neg", 2}, {"Low", 3}, {"Ok", 5}};
    for (const auto& store : stores) {
        EXPECT_EQ(diseqc->StorePosition(store.name), S_OK) << store.name;
        EXPECT_EQ(LastMessage(), (std::vector<BYTE>{0xE0, 0x31, 0x6A, store.slot}));
    }
    // Each store rewrote its record under the key it had, so the count is still 4 and no name
    // appears twice.
    EXPECT_EQ(data.Read(kPositionFile),
              "[Position]\r\n0=4\r\n1=Big,1\r\n2=Neg,2\r\n3=Low,3\r\n4=Ok,5\r\n");
    diseqc.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

// One way to keep plugins.ini from being written, with the error the host should get for it.
struct RegistrationCase {
    const char* what;
    std::function<void(const TestDataFolder&)> damage;
    HRESULT registered;             // what RegisterPlugin answers
    bool lockedForReading = false;  // held open without write sharing meanwhile
};

// What a write to a file held open against writing answers once the time
// it waits is up.
const HRESULT kSharingViolation = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

// Wine run by root writes read-only files all the same; there the file is
// also held open against writing, so that it can't be written as on Windows.
bool RefusesWrites(const char* relative) {
    // Tries it out on a file in a folder of its own instead of asking what system it runs on. The
    // open asks for write access but writes nothing, and any failure to open counts as a refusal.
    TestDataFolder probe;
    WriteNested(probe, relative, "");
    const std::string path = probe.FilePath(relative);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    CloseHandle(file);
    return false;
}

TEST_F(DamagedFiles, RegistrationFileThatCannotBeWrittenIsLeftAsItIs) {
    // Found out before the cases are built, because the first one takes both its expected error
    // and its need for a lock from it.
    const bool refusesWrites = RefusesWrites(kRegistrationFile);
    const std::vector<RegistrationCase> cases = {
        {"a read-only plugins.ini",
         [](const TestDataFolder& d) {
             WriteNested(d, kRegistrationFile, "[Other host plug-in]\r\nDriver=other.dll\r\n");
             SetFileAttributesA(d.FilePath(kRegistrationFile).c_str(), FILE_ATTRIBUTE_READONLY);
         },
         refusesWrites ? kAccessDenied : kSharingViolation, !refusesWrites},
        {"a plugins.ini another program holds open for reading only",
         [](const TestDataFolder& d) {
             WriteNested(d, kRegistrationFile, "[Other host plug-in]\r\nDriver=other.dll\r\n");
         },
         kSharingViolation,  // the file could not be written in the time allowed
         true},
        {"a folder named plugins.ini",
         [](const TestDataFolder& d) { WriteNested(d, "Plugins\\plugins.ini\\keep.txt", "kept"); },
         kAccessDenied},
        {"a file where the Plugins folder should be",
         [](const TestDataFolder& d) { d.Write("Plugins", "not a folder"); },
         HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestDataFolder data;
        // The position file holds one record before the damage is done, so that the store at the
        // end has a known result: Hotbird at key 2 with number 2.
        data.Write(kPositionFile, "[Position]\r\n0=1\r\n1=Astra,1\r\n");
        c.damage(data);
        const FolderSnapshot before = support::SnapshotOf(data.Path());

        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        HANDLE lock = INVALID_HANDLE_VALUE;
        if (c.lockedForReading) {
            // Others may still open the file for reading but not for writing, so the registration
            // can see that its keys are missing and fails only when it writes. The lock stays open
            // over both calls.
            lock = CreateFileA(data.FilePath(kRegistrationFile).c_str(), GENERIC_READ,
                               FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        }
        EXPECT_EQ(plugin->RegisterPlugin(), c.registered);
        // The second call must give the same answer, so the first failure may not leave anything
        // behind that changes the next attempt.
        EXPECT_EQ(plugin->RegisterPlugin(), c.registered);
        // Closed before the snapshot and the store, so that the rest of the case runs without the
        // lock.
        if (lock != INVALID_HANDLE_VALUE) CloseHandle(lock);
        EXPECT_EQ(support::DifferencesOf(before, support::SnapshotOf(data.Path())), "");

        // The rest of the object is untouched by the failed registration.
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        EXPECT_EQ(diseqc->StorePosition("Hotbird"), S_OK);
        const FolderSnapshot after = support::SnapshotOf(data.Path());
        EXPECT_TRUE(support::SameExcept(before, after, {kPositionFile}))
            << support::DifferencesOf(before, after);
        EXPECT_EQ(EntryOf(data, 2), "Hotbird,2");
        diseqc.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
    }
}

}  // namespace
