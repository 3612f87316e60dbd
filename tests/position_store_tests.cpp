// The named motor positions: what "MotorPosition.ini" holds after each
// operation, what a new object reads from it, and the positioner messages
// the store and the lookups send.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>
#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HeldFile.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using Bytes = std::vector<BYTE>;

constexpr auto& kFile = contract::kPositionFile;
const HRESULT kSmallBuffer = HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
// A store into a file that counts more entries than a load reads.
const HRESULT kBeyondTheBound = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

// The file as the private-profile writer lays it out.
std::string Ini(const std::vector<std::string>& lines) {
    std::string text = "[Position]\r\n";
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Count first, then records named P1, P2, ... with these numbers.
std::vector<std::string> NumberedEntries(const std::vector<LONG>& numbers) {
    std::vector<std::string> lines = {"0=" + std::to_string(numbers.size())};
    for (size_t k = 1; k <= numbers.size(); ++k) {
        lines.push_back(std::to_string(k) + "=P" + std::to_string(k) + "," +
                        std::to_string(numbers[k - 1]));
    }
    return lines;
}

Bytes Store(BYTE number) { return {0xE0, 0x31, 0x6A, number}; }
Bytes Goto(BYTE number) { return {0xE0, 0x31, 0x6B, number}; }

LONG CountOf(IDiseqcControl* store) {
    LONG count = -1;
    EXPECT_EQ(store->GetPositionCount(&count), S_OK);
    return count;
}

// The number FindPosition gives, or -999 when it finds nothing.
LONG NumberOf(IDiseqcControl* store, const std::string& name) {
    LONG number = 0x5555;
    const HRESULT hr = store->FindPosition(name.c_str(), &number);
    if (hr == E_FAIL) {
        EXPECT_EQ(number, 0) << name;
        return -999;
    }
    EXPECT_EQ(hr, S_OK) << name;
    return number;
}

class PositionStoreTest : public testing::Test {
protected:
    void SetUp() override {
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
        graphRefs_ = graph_.RefCount();
        tunerRefs_ = tuner_.RefCount();
    }

    void TearDown() override {
        CloseAll();
        EXPECT_EQ(graph_.RefCount(), graphRefs_);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // A new plug-in object, which reads the file as it is now. The fixture
    // holds it until CloseAll.
    IDiseqcControl* Open(bool attached = true) {
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
        EXPECT_TRUE(store);
        if (attached && plugin) {
            EXPECT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        }
        plugins_.push_back(plugin);
        stores_.push_back(store);
        return store.Get();
    }

    void CloseAll() {
        for (ComPtr<IDiseqcControl>& store : stores_) store.Reset();
        for (ComPtr<IBDAPlugin>& plugin : plugins_) {
            if (plugin) {
                EXPECT_EQ(plugin.Detach()->Release(), 0u);
            }
        }
        stores_.clear();
        plugins_.clear();
    }

    sim::SimDriver& Driver() { return tuner_.Driver(); }

    // The DiSEqC messages the driver accepted since the last call.
    std::vector<Bytes> TakeSent() {
        std::vector<Bytes> sent;
        for (const sim::DriverBlock& block : Driver().SentBlocks()) {
            EXPECT_EQ(block.command, static_cast<ULONG>(contract::kCommandDiseqc));
            sent.emplace_back(block.message, block.message + block.messageLength);
        }
        Driver().ClearCalls();
        return sent;
    }

    std::string FileText() const { return data_.Read(kFile); }
    void WriteFile(const std::string& text) const { data_.Write(kFile, text); }

    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    LONG graphRefs_ = 0;
    LONG tunerRefs_ = 0;
    std::vector<ComPtr<IBDAPlugin>> plugins_;
    std::vector<ComPtr<IDiseqcControl>> stores_;
};

TEST_F(PositionStoreTest, WithoutAFileTheStoreIsEmpty) {
    IDiseqcControl* store = Open();
    EXPECT_EQ(CountOf(store), 0);
    char name[16] = "untouched";
    EXPECT_EQ(store->GetPositionName(0, name, sizeof name), E_OUTOFMEMORY);
    EXPECT_EQ(NumberOf(store, "Astra"), -999);
    EXPECT_EQ(store->GotoPosition(0), E_FAIL);
    EXPECT_EQ(store->GotoPosition(1), E_FAIL);
    EXPECT_EQ(store->GotoPositionByName("Astra"), E_FAIL);
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_FALSE(data_.Exists(kFile));
}

TEST_F(PositionStoreTest, FirstStoresWriteTheCountThenTheEntry) {
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Astra 19.2E"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(1)});
    // The profile writer appends keys it has not seen, so the order of the
    // lines tells the order of the writes.
    EXPECT_EQ(FileText(), Ini({"0=1", "1=Astra 19.2E,1"}));
    EXPECT_EQ(support::PositionNames(store), std::vector<std::string>{"Astra 19.2E"});
    EXPECT_EQ(NumberOf(store, "Astra 19.2E"), 1);

    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(2)});
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra 19.2E,1", "2=Hotbird,2"}));

    EXPECT_EQ(store->GotoPositionByName("Hotbird"), S_OK);
    EXPECT_EQ(store->GotoPosition(1), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Goto(2), Goto(1)}));
}

TEST_F(PositionStoreTest, NewNamesTakeTheLowestFreeNumber) {
    // All of 1 to 127 in use, the last record numbered 64.
    std::vector<LONG> full;
    for (LONG n = 1; n <= 127; ++n) {
        if (n != 64) full.push_back(n);
    }
    full.push_back(64);
    // Only the last number free, the records out of order.
    std::vector<LONG> lastFree;
    for (LONG n = 126; n >= 1; --n) lastFree.push_back(n);

    const std::pair<std::vector<LONG>, LONG> cases[] = {
        {{1, 2, 4}, 3},
        {{2, 3}, 1},
        {{0, -1, 128, 300, 1}, 2},  // numbers no new name could get hold no slot
        {lastFree, 127},
        {full, 64},
    };
    for (const auto& [numbers, expected] : cases) {
        SCOPED_TRACE(testing::Message() << numbers.size() << " records, expecting " << expected);
        WriteFile(Ini(NumberedEntries(numbers)));
        IDiseqcControl* store = Open();
        Driver().ClearCalls();

        EXPECT_EQ(store->StorePosition("New"), S_OK);
        EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(static_cast<BYTE>(expected))});
        std::vector<std::string> lines = NumberedEntries(numbers);
        lines[0] = "0=" + std::to_string(numbers.size() + 1);
        lines.push_back(std::to_string(numbers.size() + 1) + "=New," + std::to_string(expected));
        EXPECT_EQ(FileText(), Ini(lines));
        EXPECT_EQ(CountOf(store), static_cast<LONG>(numbers.size() + 1));
        EXPECT_EQ(NumberOf(store, "new"), expected);
    }
}

TEST_F(PositionStoreTest, SharedNumberGoesToTheFirstRecordThatHasIt) {
    std::vector<LONG> full;
    for (LONG n = 1; n <= 127; ++n) full.push_back(n);
    WriteFile(Ini(NumberedEntries(full)));
    IDiseqcControl* store = Open();

    EXPECT_EQ(store->StorePosition("Late"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(127)});
    EXPECT_EQ(NumberOf(store, "Late"), 127);
    EXPECT_EQ(NumberOf(store, "P127"), 127);
    EXPECT_EQ(store->GotoPosition(127), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(127)});
}

TEST_F(PositionStoreTest, LookupsIgnoreTheCaseOfAToZOnly) {
    WriteFile(Ini({"0=4", "1=ASTRA,5", "2=hotbird,7", "3=T\xFCrksat,9", "4=[Ab]@^,11"}));
    IDiseqcControl* store = Open();

    const std::pair<const char*, LONG> cases[] = {
        {"astra", 5},
        {"Astra", 5},
        {"ASTRA", 5},
        {"HOTBIRD", 7},
        {"HotBird", 7},
        {"t\xFCRKSAT", 9},  // the letters A to Z differ in case, the rest is
                            // equal
        {"[aB]@^", 11},
        {"T\xDCrksat", -999},  // capital U with diaeresis is another byte
        {"{aB}`~", -999},      // these differ from "[Ab]@^" in the case bit, but are no letters
        {"astr", -999},
        {"astra ", -999},
        {"", -999},
    };
    for (const auto& [name, number] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NumberOf(store, name), number);
        if (number < 0) {
            EXPECT_EQ(store->GotoPositionByName(name), E_FAIL);
            EXPECT_TRUE(TakeSent().empty());
        } else {
            EXPECT_EQ(store->GotoPositionByName(name), S_OK);
            EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(static_cast<BYTE>(number))});
        }
    }
}

TEST_F(PositionStoreTest, DuplicateNamesAreFoundAndWrittenFirst) {
    WriteFile(Ini({"0=3", "1=Same,3", "2=Other,4", "3=SAME,5"}));
    IDiseqcControl* store = Open();

    EXPECT_EQ(NumberOf(store, "same"), 3);
    EXPECT_EQ(store->GotoPositionByName("sAmE"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(3)});

    // The entry the name leads to is the one stored again.
    EXPECT_EQ(store->StorePosition("same"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(3)});
    EXPECT_EQ(FileText(), Ini({"0=3", "1=same,3", "2=Other,4", "3=SAME,5"}));
    EXPECT_EQ(CountOf(store), 3);
    EXPECT_EQ(store->GotoPositionByName("SAME"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(3)});
}

TEST_F(PositionStoreTest, StoringANameAgainKeepsItsNumber) {
    WriteFile(Ini({"0=2", "1=Astra,5", "2=Hotbird,1"}));
    IDiseqcControl* store = Open();

    EXPECT_EQ(store->StorePosition("ASTRA"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(5)});
    EXPECT_EQ(FileText(), Ini({"0=2", "1=ASTRA,5", "2=Hotbird,1"}));
    EXPECT_EQ(CountOf(store), 2);
    EXPECT_EQ(NumberOf(store, "astra"), 5);

    // A name this object added itself.
    EXPECT_EQ(store->StorePosition("Thor"), S_OK);
    EXPECT_EQ(store->StorePosition("thor"), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(2), Store(2)}));
    EXPECT_EQ(FileText(), Ini({"0=3", "1=ASTRA,5", "2=Hotbird,1", "3=thor,2"}));

    // Memory, file and positioner agree for the next object too.
    IDiseqcControl* reopened = Open();
    EXPECT_EQ(support::PositionNames(reopened),
              (std::vector<std::string>{"ASTRA", "Hotbird", "thor"}));
    EXPECT_EQ(NumberOf(reopened, "Astra"), 5);
    EXPECT_EQ(NumberOf(reopened, "Thor"), 2);
}

TEST_F(PositionStoreTest, RecordsNumberedOutsideAByteAreNotDrivenToAndAStoreGivesThemAFreeSlot) {
    const std::string file =
        Ini({"0=5", "1=Far,300", "2=Neg,-1", "3=Edge,255", "4=Zero,0", "5=Huge,2147483647"});
    WriteFile(file);
    IDiseqcControl* store = Open();

    struct Case {
        const char* name;  // by name, or by number when null
        LONG number;
        HRESULT result;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {"far", 0, E_INVALIDARG, {}},
        {nullptr, 300, E_INVALIDARG, {}},
        {nullptr, 44, E_FAIL, {}},  // 300's low byte names no record
        {"NEG", 0, E_INVALIDARG, {}},
        {nullptr, -1, E_INVALIDARG, {}},
        {"huge", 0, E_INVALIDARG, {}},
        {"edge", 0, S_OK, {Goto(255)}},
        {nullptr, 255, S_OK, {Goto(255)}},
        // 0 is the positioner's reference, never a stored position.
        {"zero", 0, E_INVALIDARG, {}},
        {nullptr, 0, E_INVALIDARG, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : std::to_string(c.number).c_str());
        EXPECT_EQ(c.name ? store->GotoPositionByName(c.name) : store->GotoPosition(c.number),
                  c.result);
        EXPECT_EQ(TakeSent(), c.sent);
    }

    // The records stay as the file holds them until a store.
    EXPECT_EQ(CountOf(store), 5);
    EXPECT_EQ(NumberOf(store, "Far"), 300);
    EXPECT_EQ(NumberOf(store, "Neg"), -1);

    // A store under such a name takes a free slot, as a new name does, and
    // rewrites the name's own key; a slot the positioner has is kept. Slot 0
    // is never stored to.
    EXPECT_EQ(store->StorePosition("FAR"), S_OK);
    EXPECT_EQ(store->StorePosition("neg"), S_OK);
    EXPECT_EQ(store->StorePosition("EDGE"), S_OK);
    EXPECT_EQ(store->StorePosition("zero"), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(1), Store(2), Store(255), Store(3)}));
    EXPECT_EQ(FileText(),
              Ini({"0=5", "1=FAR,1", "2=neg,2", "3=EDGE,255", "4=zero,3", "5=Huge,2147483647"}));
    EXPECT_EQ(NumberOf(Open(), "far"), 1);
    // The storing object's own list is the file's list, with no reload owed.
    EXPECT_EQ(NumberOf(store, "far"), 1);
    EXPECT_EQ(NumberOf(store, "zero"), 3);
    EXPECT_EQ(store->GotoPosition(3), S_OK);
    EXPECT_EQ(store->GotoPositionByName("Neg"), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Goto(3), Goto(2)}));
}

TEST_F(PositionStoreTest, NamesThatWouldDamageTheFileAreRefusedBeforeAnyCommand) {
    IDiseqcControl* store = Open();
    const std::string refused[] = {
        "a\rb",
        "a\nb",
        "West\r\n",
        "\n",
        std::string(258, 'x'),  // ",1" makes 260
        std::string(259, 'x'),
        std::string(260, 'x'),
        std::string(1000, 'x'),
        // The profile functions drop these from the front of a value.
        " Astra",
        "\tAstra",
        "  ",
        "\vAstra",
        "\fAstra",
        "\x1A"
        "Astra",
    };
    for (const std::string& name : refused) {
        SCOPED_TRACE(testing::Message() << name.size() << " characters");
        EXPECT_EQ(store->StorePosition(name.c_str()), E_INVALIDARG);
    }
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_FALSE(data_.Exists(kFile));
    EXPECT_EQ(CountOf(store), 0);

    const std::string longest(257, 'x');
    EXPECT_EQ(store->StorePosition(longest.c_str()), S_OK);
    EXPECT_EQ(FileText(), Ini({"0=1", "1=" + longest + ",1"}));
    EXPECT_EQ(support::PositionNames(Open()), std::vector<std::string>{longest});

    // Blanks inside and at the end stand before the comma: the file keeps them.
    EXPECT_EQ(store->StorePosition("Astra 19.2E \t"), S_OK);
    EXPECT_EQ(support::PositionNames(Open()),
              (std::vector<std::string>{longest, "Astra 19.2E \t"}));
}

TEST_F(PositionStoreTest, ALongNameMustFitWithAThreeDigitNumber) {
    std::vector<LONG> taken;
    for (LONG n = 1; n <= 99; ++n) taken.push_back(n);
    WriteFile(Ini(NumberedEntries(taken)));
    IDiseqcControl* store = Open();

    EXPECT_EQ(store->StorePosition(std::string(256, 'y').c_str()), E_INVALIDARG);
    EXPECT_TRUE(Driver().Calls().empty());

    const std::string longest(255, 'y');
    EXPECT_EQ(store->StorePosition(longest.c_str()), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(100)});
    IDiseqcControl* reopened = Open();
    EXPECT_EQ(support::PositionNames(reopened).back(), longest);
    EXPECT_EQ(NumberOf(reopened, longest), 100);
}

// A comma would end the name when the file is read back, and the number
// would come from the text after it: such a name is refused. An entry that
// holds one already loads as the file holds it.
TEST_F(PositionStoreTest, ANameWithACommaIsRefusedAndAnEntryWithOneLoadsAsItStands) {
    IDiseqcControl* store = Open();
    for (const char* name : {"Astra 19.2E, Ku", "West,12", ",", "A,B,"}) {
        EXPECT_EQ(store->StorePosition(name), E_INVALIDARG) << name;
    }
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_FALSE(data_.Exists(kFile));

    WriteFile(Ini({"0=2", "1=West,12,1", "2=A,B,2"}));
    IDiseqcControl* reopened = Open();
    EXPECT_EQ(support::PositionNames(reopened), (std::vector<std::string>{"West", "A"}));
    EXPECT_EQ(NumberOf(reopened, "West"), 12);
    EXPECT_EQ(NumberOf(reopened, "A"), 0);  // "B,2" starts with no digit
}

TEST_F(PositionStoreTest, EntriesAreReadAsTheFileHoldsThem) {
    using Records = std::vector<std::pair<std::string, LONG>>;
    const std::string unbroken(300, 'z');
    const std::pair<std::string, Records> cases[] = {
        {Ini({"0=2", "1=Astra,5", "2=Hotbird,-3"}), {{"Astra", 5}, {"Hotbird", -3}}},
        {Ini({"0=1", "1=Thor,12abc"}), {{"Thor", 12}}},
        // Without a comma the whole value is the name and gives the number.
        {Ini({"0=3", "1=Polar", "2=17", "3="}), {{"Polar", 0}, {"17", 17}, {"", 0}}},
        {Ini({"0=1", "1=" + unbroken}), {{unbroken.substr(0, 259), 0}}},
        // Every key up to the count is a record, present or not.
        {Ini({"0=4", "1=a,1", "2=b,2"}), {{"a", 1}, {"b", 2}, {"", 0}, {"", 0}}},
        {Ini({"0=1", "1=a,1", "2=b,2"}), {{"a", 1}}},
        {Ini({"0=0", "1=a,1"}), {}},
        {Ini({"0=-2", "1=a,1"}), {}},
        {Ini({"0=many", "1=a,1"}), {}},
        {Ini({"1=a,1"}), {}},
        {"[Other]\r\n0=2\r\n1=z,9\r\n" + Ini({"0=1", "1=a,1"}) + "[More]\r\n2=y,8\r\n", {{"a", 1}}},
    };
    for (const auto& [file, records] : cases) {
        SCOPED_TRACE(file.substr(0, 60));
        WriteFile(file);
        IDiseqcControl* store = Open();
        std::vector<std::string> names;
        for (const auto& record : records) names.push_back(record.first);
        EXPECT_EQ(support::PositionNames(store), names);
        std::set<std::string> seen;  // FindPosition answers the first record of a name
        for (const auto& [name, number] : records) {
            if (seen.insert(name).second) {
                EXPECT_EQ(NumberOf(store, name), number) << name;
            }
        }
        CloseAll();
        EXPECT_EQ(FileText(), file);  // neither loading nor releasing writes
    }
}

TEST_F(PositionStoreTest, ACountAboveTheEntriesGetsTheNextEntryAfterIt) {
    WriteFile(Ini({"0=3", "1=a,1", "2=b,2"}));
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("c"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(3)});
    EXPECT_EQ(FileText(), Ini({"0=4", "1=a,1", "2=b,2", "4=c,3"}));
    EXPECT_EQ(support::PositionNames(Open()), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST_F(PositionStoreTest, AFailingStoreLeavesListAndFileUntouched) {
    const std::string file = Ini({"0=1", "1=Astra,5"});
    struct Case {
        const char* what;
        bool attached;
        const char* method;  // the driver call that fails
        HRESULT code;
    };
    const Case cases[] = {
        {"no graph", false, nullptr, S_OK},
        {"support question fails", true, "QuerySupported", HRESULT_FROM_WIN32(ERROR_NOT_FOUND)},
        {"driver fails", true, "Get", E_FAIL},
        {"driver fails otherwise", true, "Get", HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(file);
        IDiseqcControl* store = Open(c.attached);
        if (c.method) Driver().SetResult(c.method, c.code);

        for (const char* name : {"Hotbird", "ASTRA"}) {
            const HRESULT hr = store->StorePosition(name);
            if (c.method) {
                EXPECT_EQ(hr, c.code) << name;
            } else {
                EXPECT_TRUE(FAILED(hr)) << name;
            }
        }
        EXPECT_TRUE(Driver().SentBlocks().empty());
        EXPECT_EQ(support::PositionNames(store), std::vector<std::string>{"Astra"});
        EXPECT_EQ(FileText(), file);

        if (c.method) {
            // Nothing of the failed attempt is left over.
            Driver().SetResult(c.method, S_OK);
            EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
            EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(1)});
            EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,5", "2=Hotbird,1"}));
        }
        CloseAll();
        Driver().ClearCalls();
    }

    support::RemoveTree(data_.FilePath(kFile));
    IDiseqcControl* store = Open();
    Driver().SetResult("Get", E_FAIL);
    EXPECT_EQ(store->StorePosition("Astra"), E_FAIL);
    EXPECT_FALSE(data_.Exists(kFile));
    EXPECT_EQ(CountOf(store), 0);
}

// A store or a move the driver accepts with another success code is done,
// and that code is the host's answer.
TEST_F(PositionStoreTest, DriverSuccessCodesReachTheHostUnchanged) {
    const HRESULT kDriverSuccess = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0210);
    for (HRESULT code : {S_FALSE, kDriverSuccess}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        WriteFile(Ini({"0=1", "1=Astra,5"}));
        IDiseqcControl* store = Open();
        Driver().SetResult("Get", code);
        EXPECT_EQ(store->StorePosition("Hotbird"), code);
        EXPECT_EQ(store->GotoPositionByName("astra"), code);
        EXPECT_EQ(store->GotoPosition(1), code);
        EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(1), Goto(5), Goto(1)}));
        EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,5", "2=Hotbird,1"}));

        // A success to the support question lets the request go on.
        Driver().ClearResult("Get");
        Driver().SetResult("QuerySupported", code);
        EXPECT_EQ(store->StorePosition("Thor"), S_OK);
        EXPECT_EQ(store->GotoPositionByName("THOR"), S_OK);
        EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(2), Goto(2)}));
        EXPECT_EQ(support::PositionNames(store),
                  (std::vector<std::string>{"Astra", "Hotbird", "Thor"}));
        Driver().ClearResult("QuerySupported");
        CloseAll();
    }
}

TEST_F(PositionStoreTest, GetPositionNameFillsTheBufferToTheGivenSize) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    IDiseqcControl* store = Open();
    const std::string fill(32, '\xCC');
    struct Case {
        ULONG index;
        ULONG size;
        HRESULT result;
        std::string buffer;  // all 32 bytes afterwards
    };
    const Case cases[] = {
        {0, 20, S_OK, std::string("Astra") + std::string(15, '\0') + fill.substr(20)},
        {0, 6, S_OK, std::string("Astra", 6) + fill.substr(6)},  // an exact fit
        {0, 5, kSmallBuffer, std::string(1, '\0') + fill.substr(1)},
        {0, 1, kSmallBuffer, std::string(1, '\0') + fill.substr(1)},
        {0, 0, kSmallBuffer, fill},
        {1, 32, E_OUTOFMEMORY, fill},
        {0xFFFFFFFF, 32, E_OUTOFMEMORY, fill},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << ", size " << c.size);
        std::string buffer = fill;
        EXPECT_EQ(store->GetPositionName(c.index, &buffer[0], c.size), c.result);
        EXPECT_EQ(buffer, c.buffer);
    }
}

TEST_F(PositionStoreTest, NullArgumentsAreRefused) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    IDiseqcControl* store = Open();

    EXPECT_EQ(store->GetPositionCount(nullptr), E_INVALIDARG);
    EXPECT_EQ(store->GetPositionName(0, nullptr, MAX_PATH), E_INVALIDARG);
    EXPECT_EQ(store->GetPositionName(7, nullptr, 0), E_INVALIDARG);
    EXPECT_EQ(store->GotoPositionByName(nullptr), E_INVALIDARG);
    LONG number = 77;
    EXPECT_EQ(store->FindPosition(nullptr, &number), E_INVALIDARG);
    EXPECT_EQ(number, 77);
    EXPECT_EQ(store->FindPosition("Astra", nullptr), E_INVALIDARG);
    EXPECT_EQ(store->StorePosition(nullptr), E_INVALIDARG);

    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(FileText(), file);
    EXPECT_EQ(CountOf(store), 1);
}

TEST_F(PositionStoreTest, AHugeCountIsBounded) {
    const std::string file =
        Ini({"0=2000000000", "1=a,1", "2=b,2", "10000=last,8", "10001=beyond,9"});
    WriteFile(file);
    const ULONGLONG started = GetTickCount64();
    IDiseqcControl* store = Open();
    // A guard against reading the count as it stands (days), not a benchmark.
    EXPECT_LT(GetTickCount64() - started, 60000u);

    EXPECT_EQ(CountOf(store), 10000);
    char name[MAX_PATH] = {};
    EXPECT_EQ(store->GetPositionName(9999, name, sizeof name), S_OK);
    EXPECT_STREQ(name, "last");
    EXPECT_EQ(NumberOf(store, "beyond"), -999);
    EXPECT_EQ(NumberOf(store, "b"), 2);

    // Any write would overwrite an entry beyond the bound, or the count.
    for (const char* refused : {"b", "beyond", "New"}) {
        EXPECT_EQ(store->StorePosition(refused), kBeyondTheBound) << refused;
    }
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(FileText(), file);
    EXPECT_EQ(CountOf(store), 10000);
}

// A full store takes a name it holds again, but no new one: the next object
// would not read it.
TEST_F(PositionStoreTest, TenThousandEntriesTakeNoNewName) {
    std::vector<LONG> numbers(10000, 5);
    WriteFile(Ini(NumberedEntries(numbers)));
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("New"), kBeyondTheBound);
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(store->StorePosition("p10000"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(5)});
    IDiseqcControl* reopened = Open();
    EXPECT_EQ(CountOf(reopened), 10000);
    EXPECT_EQ(support::PositionNames(reopened).back(), "p10000");
}

TEST_F(PositionStoreTest, AThousandEntriesLoadWhole) {
    std::vector<LONG> numbers;
    for (LONG k = 0; k < 1000; ++k) numbers.push_back(k % 127 + 1);
    WriteFile(Ini(NumberedEntries(numbers)));
    IDiseqcControl* store = Open();
    const std::vector<std::string> names = support::PositionNames(store);
    ASSERT_EQ(names.size(), 1000u);
    EXPECT_EQ(names.front(), "P1");
    EXPECT_EQ(names.back(), "P1000");
    EXPECT_EQ(NumberOf(store, "p1000"), numbers.back());
}

// Without a data folder a stored position would be gone at the next start:
// the store is refused before the positioner is told anything.
TEST_F(PositionStoreTest, WithoutAPathAStoreIsRefusedBeforeAnyCommand) {
    // A host sub-folder that leaves no room for the file's name in a path.
    support::TestDataFolder tooLong("SatTunerTests\\" + std::string(240, 'L'));
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Astra"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(store->StorePosition(nullptr), E_INVALIDARG);
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(CountOf(store), 0);
    EXPECT_EQ(store->GotoPositionByName("Astra"), E_FAIL);

    char value[16] = {};
    GetProfileStringA("Position", "1", "", value, sizeof value);
    EXPECT_STREQ(value, "");
    EXPECT_FALSE(data_.Exists(kFile));
}

// A file the user made read-only can't be replaced, and waiting changes
// nothing: the store says so at once, before the positioner is told
// anything, with the file as it was.
TEST_F(PositionStoreTest, AReadOnlyFileFailsTheStoreAndStaysAsItWas) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    ASSERT_TRUE(SetFileAttributesA(data_.FilePath(kFile).c_str(), FILE_ATTRIBUTE_READONLY));
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Hotbird"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(support::PositionNames(store), std::vector<std::string>{"Astra"});
    SetFileAttributesA(data_.FilePath(kFile).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(FileText(), file);
    EXPECT_FALSE(data_.Exists(std::string(kFile) + ".new"));
}

// The file's owner, group and access list as the platform reads them, in
// its own text form; "" when it won't say.
std::string SecurityOf(const std::string& path) {
    const SECURITY_INFORMATION what =
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), what, nullptr, 0, &size);
    std::vector<BYTE> descriptor(size ? size : 1);
    if (!GetFileSecurityA(path.c_str(), what, descriptor.data(), size, &size)) return "";
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1,
                                                              what, &text, nullptr)) {
        return "";
    }
    const std::string result = text;
    LocalFree(text);
    return result;
}

FILETIME CreationOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    EXPECT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data));
    return data.ftCreationTime;
}

// A store replaces the file with a copy: the copy takes on what the file
// carried beside its bytes. A hidden file the user or a setup tool hid stays
// hidden, a system file stays one.
TEST_F(PositionStoreTest, AStoreKeepsTheFilesHiddenAndSystemAttributes) {
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    const std::string path = data_.FilePath(kFile);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), kept));
    IDiseqcControl* store = Open();
    for (const char* name : {"Hotbird", "Thor"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(store->StorePosition(name), S_OK);
        EXPECT_EQ(GetFileAttributesA(path.c_str()) & kept, kept);
        EXPECT_FALSE(data_.Exists(std::string(kFile) + ".new"));
    }
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(2), Store(3)}));
    EXPECT_EQ(FileText(), Ini({"0=3", "1=Astra,1", "2=Hotbird,2", "3=Thor,3"}));
}

// The file was made once; a store only changes what it holds.
TEST_F(PositionStoreTest, AStoreKeepsTheFilesCreationTime) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    const std::string path = data_.FilePath(kFile);
    const FILETIME made = {0xC89DC000, 0x01C07385};  // 1 January 2001
    HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, &made, nullptr, nullptr));
    CloseHandle(file);
    const FILETIME given = CreationOf(path);
    if (CompareFileTime(&made, &given) != 0) {
        GTEST_SKIP() << "the platform keeps no creation time it is given (Wine does not, on the "
                        "file systems of Linux)";
    }
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Hotbird,2"}));
    const FILETIME kept = CreationOf(path);
    EXPECT_EQ(CompareFileTime(&made, &kept), 0);
}

// Who may read and write the file is the user's to say: a store keeps the
// owner and the access list, as far as the platform lets the plug-in read
// and set them (Wine keeps what its file modes can hold).
TEST_F(PositionStoreTest, AStoreKeepsTheFilesOwnerAndAccessList) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    const std::string path = data_.FilePath(kFile);
    PSECURITY_DESCRIPTOR everyone = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;FA;;;WD)", SDDL_REVISION_1, &everyone, nullptr));
    const BOOL set = SetFileSecurityA(path.c_str(), DACL_SECURITY_INFORMATION, everyone);
    LocalFree(everyone);
    ASSERT_TRUE(set);
    const std::string before = SecurityOf(path);
    ASSERT_NE(before, "");
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Hotbird,2"}));
    EXPECT_EQ(SecurityOf(path), before);
}

// A reader that holds the file open without delete sharing (a host reading
// it through the profile functions, a scanner) keeps it from being
// replaced. Held beyond the time a store waits, the store says so; list and
// file stay in agreement, and the next store starts from the file, not from
// the copy that never took its place.
TEST_F(PositionStoreTest, AFileHeldOpenTooLongFailsTheStoreAndNothingIsLost) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    IDiseqcControl* store = Open();
    HANDLE held =
        CreateFileA(data_.FilePath(kFile).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(store->StorePosition("Hotbird"), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    CloseHandle(held);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(2)});  // the positioner has it, unnamed
    EXPECT_EQ(support::PositionNames(store), std::vector<std::string>{"Astra"});
    EXPECT_EQ(FileText(), file);
    EXPECT_FALSE(data_.Exists("MotorPosition.ini.new"));

    EXPECT_EQ(store->StorePosition("Thor"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(2)});
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Thor,2"}));
}

// Another program that holds the file for a moment is waited out: with read
// sharing the replace waits, without any sharing the reads wait too.
TEST_F(PositionStoreTest, AFileHeldForAMomentIsWaitedOut) {
    for (const DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{0}}) {
        SCOPED_TRACE(sharing ? "read sharing" : "no sharing");
        WriteFile(Ini({"0=1", "1=Astra,1"}));
        IDiseqcControl* store = Open();
        IDiseqcControl* other = Open();
        {
            const support::HeldFile held(data_.FilePath(kFile), sharing, 200);
            ASSERT_TRUE(held.Held());
            EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
        }
        EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(2)});
        EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Hotbird,2"}));
        {
            const support::HeldFile held(data_.FilePath(kFile), sharing, 200);
            ASSERT_TRUE(held.Held());
            EXPECT_EQ(NumberOf(other, "hotbird"), 2);
        }
        CloseAll();
    }
}

// A file that holds its section but can't be read is no empty store: a
// store then would take number 1 and overwrite the positioner's first
// position and the file's first entry. Every operation says why instead.
TEST_F(PositionStoreTest, AFileHeldAgainstReadingTooLongIsAnErrorNotAnEmptyStore) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    IDiseqcControl* store = Open();
    IDiseqcControl* other = Open();
    EXPECT_EQ(store->StorePosition("Thor"), S_OK);  // the other's list is older now
    Driver().ClearCalls();
    const HRESULT kShutOut = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);
    HANDLE held = CreateFileA(data_.FilePath(kFile).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_EQ(store->StorePosition("Hotbird"), kShutOut);
    LONG count = -1;
    EXPECT_EQ(other->GetPositionCount(&count), kShutOut);
    EXPECT_EQ(count, -1);
    CloseHandle(held);
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Thor,2"}));
    EXPECT_EQ(CountOf(other), 2);
}

// A change that leaves the file's size and last-write time as they were (a
// FAT32 disk keeps times to 2 s, a network share may cache them): a lookup
// may miss it, a store never does.
TEST_F(PositionStoreTest, AStoreReadsTheFileAnewEvenWhenItsTimeAndSizeStayTheSame) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    IDiseqcControl* store = Open();
    const std::string path = data_.FilePath(kFile);
    WIN32_FILE_ATTRIBUTE_DATA before = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
    WriteFile(Ini({"0=1", "1=Astra,9"}));
    HANDLE file =
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(file);

    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(1)});  // 1 is free in the file as it is
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,9", "2=Hotbird,1"}));
    EXPECT_EQ(NumberOf(store, "astra"), 9);
}

// Another store, in this host or another, holds the file's lock: a store
// waits for it about ten seconds, then gives up with the lock's code before
// the positioner is told anything; once the lock is let go it goes through.
TEST_F(PositionStoreTest, ALockHeldTooLongFailsTheStoreBeforeAnythingIsSent) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    IDiseqcControl* store = Open();
    HANDLE lock =
        CreateFileA(data_.FilePath("MotorPosition.ini.lock").c_str(), GENERIC_READ | GENERIC_WRITE,
                    0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_EQ(store->StorePosition("Hotbird"), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
    CloseHandle(lock);
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(FileText(), file);

    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(2)});
}

// One bound for the whole store, not one for each wait: another store holds
// the lock for 6 s, and a program holds the file against reading until 6 s
// after that. The store gives up once its 10 s are up, with the file's code
// and nothing sent; waits of 10 s each would have let it through at 12 s.
TEST_F(PositionStoreTest, TheWaitsOfOneStoreShareOneBound) {
    const std::string file = Ini({"0=1", "1=Astra,1"});
    WriteFile(file);
    data_.Write("MotorPosition.ini.lock", "");
    IDiseqcControl* store = Open();
    ULONGLONG waited = 0;
    {
        const support::HeldFile lock(data_.FilePath("MotorPosition.ini.lock"), 0, 6000);
        const support::HeldFile held(data_.FilePath(kFile), 0, 12000);
        ASSERT_TRUE(lock.Held() && held.Held());
        const ULONGLONG start = GetTickCount64();
        EXPECT_EQ(store->StorePosition("Hotbird"), HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION));
        waited = GetTickCount64() - start;
    }
    EXPECT_GE(waited, 9000u) << "it gave up before its bound";
    EXPECT_TRUE(Driver().Calls().empty());
    EXPECT_EQ(FileText(), file);
    EXPECT_FALSE(data_.Exists("MotorPosition.ini.lock"));
    printf("  gave up after %.1f s\n", static_cast<double>(waited) / 1000);
}

// Another program that opens the file without sharing again and again, a
// millisecond at a time (a scanner, a backup), between and during the
// store's reads and its replace: each store waits its turn within its
// bound and none is lost.
TEST_F(PositionStoreTest, AProgramThatKeepsOpeningTheFileCostsNoStore) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    const std::string path = data_.FilePath(kFile);
    IDiseqcControl* store = Open();
    std::atomic<bool> stop{false};
    std::atomic<int> opens{0};
    std::thread other([&] {
        while (!stop) {
            // Tried again at once: it takes the file the moment the store
            // lets go of it, between the store's reads too.
            HANDLE file =
                CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            ++opens;
            Sleep(1);  // how long it holds the file, not a wait for anything
            CloseHandle(file);
            Sleep(1);  // the other program's pace
        }
    });
    std::vector<std::string> lines = {"1=Astra,1"};
    for (int k = 2; k <= 21; ++k) {
        const std::string name = "Site " + std::to_string(k);
        EXPECT_EQ(store->StorePosition(name.c_str()), S_OK) << name;
        lines.push_back(std::to_string(k) + "=" + name + "," + std::to_string(k));
    }
    stop = true;
    other.join();
    lines.insert(lines.begin(), "0=21");
    EXPECT_EQ(FileText(), Ini(lines));
    EXPECT_EQ(support::PositionNames(Open()).size(), 21u);
    EXPECT_EQ(TakeSent().size(), 20u);
    EXPECT_GT(opens.load(), 20);
    printf("  20 stores while the file was opened %d times\n", opens.load());
}

// What a crash leaves beside the file: a copy that never replaced it, which
// the next store removes and never reads, and a lock file nobody holds.
TEST_F(PositionStoreTest, WhatACrashLeftBesideTheFileIsCleanedUp) {
    WriteFile(Ini({"0=1", "1=Astra,1"}));
    data_.Write("MotorPosition.ini.new", Ini({"0=2", "1=Astra,1", "2=Lost,2"}));
    data_.Write("MotorPosition.ini.lock", "");
    IDiseqcControl* store = Open();
    EXPECT_EQ(store->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(FileText(), Ini({"0=2", "1=Astra,1", "2=Hotbird,2"}));
    EXPECT_FALSE(data_.Exists("MotorPosition.ini.new"));
    EXPECT_FALSE(data_.Exists("MotorPosition.ini.lock"));
}

TEST_F(PositionStoreTest, ANewObjectSeesWhatAnEarlierOneStored) {
    IDiseqcControl* first = Open();
    EXPECT_EQ(first->StorePosition("Astra"), S_OK);

    IDiseqcControl* second = Open();
    EXPECT_EQ(support::PositionNames(second), std::vector<std::string>{"Astra"});
    EXPECT_EQ(second->GotoPositionByName("ASTRA"), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(1), Goto(1)}));
}

// Two hosts, or a host and a setup tool, hold objects over the one file:
// each operation starts from the file as it is, so a store through one is
// seen by the other, and the other's next store counts it in.
TEST_F(PositionStoreTest, LivingObjectsSeeEachOthersStores) {
    IDiseqcControl* first = Open();
    IDiseqcControl* second = Open();
    EXPECT_EQ(first->StorePosition("Astra"), S_OK);
    EXPECT_EQ(NumberOf(second, "astra"), 1);
    EXPECT_EQ(second->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(first->GotoPositionByName("Hotbird"), S_OK);
    EXPECT_EQ(first->StorePosition("Thor"), S_OK);
    EXPECT_EQ(TakeSent(), (std::vector<Bytes>{Store(1), Store(2), Goto(2), Store(3)}));
    EXPECT_EQ(FileText(), Ini({"0=3", "1=Astra,1", "2=Hotbird,2", "3=Thor,3"}));
    EXPECT_EQ(support::PositionNames(second),
              (std::vector<std::string>{"Astra", "Hotbird", "Thor"}));

    // A name stored again through the other object keeps its one entry.
    EXPECT_EQ(second->StorePosition("ASTRA"), S_OK);
    EXPECT_EQ(support::PositionNames(first),
              (std::vector<std::string>{"ASTRA", "Hotbird", "Thor"}));
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(1)});
}

TEST_F(PositionStoreTest, AnEditedOrRemovedFileIsSeenByTheNextOperation) {
    WriteFile(Ini({"0=2", "1=Astra,1", "2=Hotbird,2"}));
    IDiseqcControl* store = Open();
    EXPECT_EQ(CountOf(store), 2);

    WriteFile(Ini({"0=1", "1=Eutelsat,9"}));
    EXPECT_EQ(support::PositionNames(store), std::vector<std::string>{"Eutelsat"});
    EXPECT_EQ(store->GotoPosition(9), S_OK);
    EXPECT_EQ(store->GotoPosition(1), E_FAIL);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(9)});

    support::RemoveTree(data_.FilePath(kFile));
    EXPECT_EQ(NumberOf(store, "Eutelsat"), -999);
    EXPECT_EQ(store->StorePosition("Astra"), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Store(1)});
    EXPECT_EQ(FileText(), Ini({"0=1", "1=Astra,1"}));
}

// Outside any test's own folder a plug-in uses the suite's folder, which
// starts empty whatever an earlier run of the suite left in it.
TEST(SuiteDataFolder, APluginOutsideATestsFolderStartsWithNoPositions) {
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
    ASSERT_TRUE(store);
    EXPECT_EQ(CountOf(store.Get()), 0);
    store.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

}  // namespace

namespace {

const HRESULT kUnsafeFile = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes;
    for (char c : ascii) {
        if (bigEndian) bytes += '\0';
        bytes += c;
        if (!bigEndian) bytes += '\0';
    }
    return bytes;
}

// A [Position] section of some 5 MB: more than a load reads.
std::string OversizedSection() {
    std::string text = Ini({"0=2", "1=Astra,1", "2=Hotbird,2"});
    const std::string filler(90, 'x');
    for (int k = 0; text.size() < 5 * 1024 * 1024; ++k) {
        text += "note" + std::to_string(k) + "=" + filler + "\r\n";
    }
    return text;
}

// The list as the platform's per-key reads give it, name and number.
std::vector<std::pair<std::string, LONG>> PlatformList(const std::string& path) {
    std::vector<std::pair<std::string, LONG>> list;
    const UINT count = GetPrivateProfileIntA("Position", "0", 0, path.c_str());
    for (UINT k = 1; k <= count; ++k) {
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA("Position", std::to_string(k).c_str(), "", value, MAX_PATH,
                                 path.c_str());
        const char* comma = strchr(value, ',');
        list.emplace_back(comma ? std::string(value, static_cast<size_t>(comma - value)) : value,
                          StrToIntA(comma ? comma + 1 : value));
    }
    return list;
}

}  // namespace

// One store into each kind of file: what it answers, what it sends and the
// bytes it leaves. Every other byte of the file stays as it was; where the
// store succeeds, the storing object's list, a new object's and the
// platform's per-key reads all agree.
TEST_F(PositionStoreTest, AStoreIntoEachKindOfFileAnswersAndKeepsEveryOtherByte) {
    const std::string twoSites = Ini({"0=2", "1=Astra,1", "2=Hotbird,2"});
    struct Case {
        const char* what;
        std::string file;
        const char* name;
        HRESULT result;
        std::vector<Bytes> sent;
        std::string after;  // the file's bytes afterwards ("" for unchanged)
        LONG number;        // what FindPosition(name) gives afterwards, -999 for nothing
    };
    const Case cases[] = {
        {"UTF-16 with a byte-order mark",
         "\xFF\xFE" + Utf16(twoSites, false),
         "Thor",
         kUnsafeFile,
         {},
         "",
         -999},
        {"UTF-16 without a byte-order mark",
         Utf16(twoSites, false),
         "Thor",
         kUnsafeFile,
         {},
         "",
         -999},
        {"UTF-16 big-endian",
         "\xFE\xFF" + Utf16(twoSites, true),
         "Thor",
         kUnsafeFile,
         {},
         "",
         -999},
        {"a section larger than is read",
         OversizedSection(),
         "Thor",
         kBeyondTheBound,
         {},
         "",
         -999},
        {"a negative count", Ini({"0=-1", "1=Astra,1"}), "Thor", kUnsafeFile, {}, "", -999},
        {"a count in words", Ini({"0=three", "1=Astra,1"}), "Thor", kUnsafeFile, {}, "", -999},
        {"a count below the keys present",
         Ini({"0=1", "1=Astra,1", "2=Hotbird,2"}),
         "Thor",
         kUnsafeFile,
         {},
         "",
         -999},
        {"a duplicated name",
         Ini({"0=2", "1=Astra,1", "2=ASTRA,5"}),
         "astra",
         S_OK,
         {Store(1)},
         Ini({"0=2", "1=astra,1", "2=ASTRA,5"}),
         1},
        {"an entry without a number",
         Ini({"0=2", "1=Astra,", "2=Hotbird,1"}),
         "Astra",
         S_OK,
         {Store(2)},
         Ini({"0=2", "1=Astra,2", "2=Hotbird,1"}),
         2},
        {"an entry without a comma",
         Ini({"0=1", "1=Astra"}),
         "Astra",
         S_OK,
         {Store(1)},
         Ini({"0=1", "1=Astra,1"}),
         1},
        {"a store that renumbers",
         Ini({"0=2", "1=Pre1,1", "2=Far,300"}),
         "Far",
         S_OK,
         {Store(2)},
         Ini({"0=2", "1=Pre1,1", "2=Far,2"}),
         2},
        {"LF line ends, a comment and another section",
         "; mine\n[Position]\n0=1\n1=Astra,1\n\n[Other]\nKey=kept\n",
         "Thor",
         S_OK,
         {Store(2)},
         "; mine\n[Position]\n0=2\n1=Astra,1\n2=Thor,2\n\n[Other]\nKey=kept\n",
         2},
        {"no line end on the last line",
         "[Position]\r\n0=1\r\n1=Astra,1",
         "Thor",
         S_OK,
         {Store(2)},
         "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Thor,2\r\n",
         2},
        {"another section only",
         "[Other]\r\nKey = kept \r\n",
         "Thor",
         S_OK,
         {Store(1)},
         "[Other]\r\nKey = kept \r\n[Position]\r\n0=1\r\n1=Thor,1\r\n",
         1},
        {"bytes of another code page",
         Ini({"0=1", "1=\xC0\xF1\xF2\xF0\xE0,1"}),
         "Thor",
         S_OK,
         {Store(2)},
         Ini({"0=2", "1=\xC0\xF1\xF2\xF0\xE0,1", "2=Thor,2"}),
         2},
        // Windows reads the mark as ANSI text before the first line, Wine as
        // UTF-8: no bytes a store could write read alike on both.
        {"UTF-8 with its mark",
         "\xEF\xBB\xBF" + Ini({"0=1", "1=Caf\xC3\xA9,1"}),
         "T\xFCrksat",
         kUnsafeFile,
         {},
         "",
         -999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A goto never takes an entry without a number to the positioner's reference.
        WriteFile(c.file);
        IDiseqcControl* store = Open();
        TakeSent();
        EXPECT_EQ(store->StorePosition(c.name), c.result);
        EXPECT_EQ(TakeSent(), c.sent);
        const std::string after = FileText();
        if (c.after.empty()) {
            EXPECT_TRUE(after == c.file) << "the file changed";
        } else {
            EXPECT_EQ(after, c.after);
        }
        EXPECT_FALSE(data_.Exists(std::string(kFile) + ".new"));
        EXPECT_EQ(NumberOf(store, c.name), c.number);
        if (SUCCEEDED(c.result) && GetACP() == 1252) {
            const auto platform = PlatformList(data_.FilePath(kFile));
            std::vector<std::string> names;
            for (const auto& entry : platform) names.push_back(entry.first);
            EXPECT_EQ(support::PositionNames(store), names);
            EXPECT_EQ(support::PositionNames(Open()), names);
            for (const auto& entry : platform) {
                EXPECT_EQ(NumberOf(store, entry.first), NumberOf(Open(), entry.first));
            }
            EXPECT_EQ(store->GotoPositionByName(c.name), S_OK);
            EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(static_cast<BYTE>(c.number))});
            EXPECT_EQ(store->GotoPosition(c.number), S_OK);
            EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(static_cast<BYTE>(c.number))});
        }
        CloseAll();
    }
}

// An entry whose number is missing, or no number, lists and finds as it
// stands but is never driven to: 0 is the positioner's reference.
TEST_F(PositionStoreTest, AGotoToAnEntryWithoutANumberIsRefusedBeforeAnyCommand) {
    WriteFile(Ini({"0=4", "1=Astra,", "2=Bare", "3=Words,west", "4=Zero,0"}));
    IDiseqcControl* store = Open();
    EXPECT_EQ(support::PositionNames(store),
              (std::vector<std::string>{"Astra", "Bare", "Words", "Zero"}));
    for (const char* name : {"Astra", "Bare", "Words", "Zero"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(NumberOf(store, name), 0);
        EXPECT_EQ(store->GotoPositionByName(name), E_INVALIDARG);
    }
    EXPECT_EQ(store->GotoPosition(0), E_INVALIDARG);
    EXPECT_TRUE(TakeSent().empty());
    // The host's own goto to the reference still goes out as built.
    EXPECT_EQ(store->PositionerCommand(8, 0, 0), S_OK);
    EXPECT_EQ(TakeSent(), std::vector<Bytes>{Goto(0)});
}
