// The user's settings for equipment that misses a message: how many times the
// plug-in repeats its switch message and its goto, framed 0xE1, and how long
// it pauses before a message that follows another. Seen as the driver sees
// the blocks, and when it receives them.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "DiseqcDecoder.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "PluginOnTuner.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using sim::CallJournal;
using support::ComPtr;

constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);
constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,5\r\n2=Hotbird,7\r\n";

constexpr LONG kFrequency = 11778000;  // high band of a universal LNB
constexpr LONG kSymbolRate = 27500000;

using Blocks = std::vector<std::string>;

std::string Message(std::vector<BYTE> bytes) {
    return sim::DescribeBlockBytes(sim::DiseqcImage(bytes));
}
std::string Value() { return sim::DescribeBlockBytes(sim::ValueImage(1)); }
std::string Selectors(BYTE first, BYTE second) {
    return sim::DescribeBlockBytes(sim::SwitchImage(first, second));
}

// A message of the plug-in's own, then its repeats with framing byte 0xE1.
void AddRepeated(Blocks& blocks, std::vector<BYTE> message, ULONG repeats) {
    blocks.push_back(Message(message));
    message[0] = 0xE1;
    for (ULONG i = 0; i < repeats; ++i) blocks.push_back(Message(message));
}

std::vector<BYTE> CommittedSwitch(BYTE switchByte) { return {0xE0, 0x10, 0x38, switchByte}; }
std::vector<BYTE> GotoStored(BYTE number) { return {0xE0, 0x31, 0x6B, number}; }

// A plug-in over a data folder with positions 5 and 7 and, when given, a
// settings file, attached to a graph with the card's tuner. The host's
// request: committed switch port 1, horizontal, high band, motor position 5.
class Rig : public support::PluginOnTuner {
public:
    explicit Rig(const char* settings = nullptr) : PluginOnTuner(FilesWith(settings)) {
        diseqc_ = support::DiseqcOf(Plugin());
        Port(1);
    }

    void WriteSettings(const char* settings) { Data().Write(kSettingsFile, settings); }
    void RemoveSettings() { DeleteFileA(Data().FilePath(kSettingsFile).c_str()); }

    void Port(LONG port, LONG motorPosition = 5) {
        Host().Set(kFrequency, kSymbolRate, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                   contract::kSwitchCommitted, port, motorPosition);
    }
    IDiseqcControl* Diseqc() { return diseqc_.Get(); }

    // When the driver's Get calls came since the last look, in milliseconds.
    std::vector<double> TakeGetTimes() {
        std::vector<double> times;
        for (const sim::DriverCall& call : Driver().Calls()) {
            if (call.kind == sim::DriverCall::Kind::Get) times.push_back(call.atMs);
        }
        Driver().ClearCalls();
        return times;
    }

private:
    static support::DataFiles FilesWith(const char* settings) {
        support::DataFiles files = {{"MotorPosition.ini", kPositions}};
        if (settings) files.emplace_back(kSettingsFile, settings);
        return files;
    }

    ComPtr<IDiseqcControl> diseqc_;
};

// The journal number of the n-th driver Get that action makes (from 0).
int IndexOfGet(const std::function<void()>& action, int n) {
    CallJournal::Instance().Reset();
    action();
    return CallJournal::Instance().IndexOf("Tuner.Pin0.Driver.Get", n);
}

struct SettingsCase {
    const char* what;
    const char* file;  // nullptr: no settings file
    ULONG switchRepeats;
    ULONG gotoRepeats;
};

class Settings : public testing::TestWithParam<SettingsCase> {};

void PrintTo(const SettingsCase& c, std::ostream* out) { *out << c.what; }

TEST_P(Settings, RepeatOnlyTheSwitchMessageAndTheGotoThePlugInBuilds) {
    const SettingsCase& c = GetParam();
    Rig rig(c.file);

    // The first tune: value request, switch message, goto.
    Blocks tune = {Value()};
    AddRepeated(tune, CommittedSwitch(0xF7), c.switchRepeats);
    AddRepeated(tune, GotoStored(5), c.gotoRepeats);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), tune);

    // The host's SetSwitch on a committed switch: port 2, bits of the tune.
    Blocks setSwitch;
    AddRepeated(setSwitch, CommittedSwitch(0xFB), c.switchRepeats);
    EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
    EXPECT_EQ(rig.TakeOffered(), setSwitch);

    // The store's own gotos, by number and by name.
    Blocks gotoSeven;
    AddRepeated(gotoSeven, GotoStored(7), c.gotoRepeats);
    EXPECT_EQ(rig.Diseqc()->GotoPosition(7), S_OK);
    EXPECT_EQ(rig.TakeOffered(), gotoSeven);
    Blocks gotoFive;
    AddRepeated(gotoFive, GotoStored(5), c.gotoRepeats);
    EXPECT_EQ(rig.Diseqc()->GotoPositionByName("Astra"), S_OK);
    EXPECT_EQ(rig.TakeOffered(), gotoFive);

    // Everything else goes out once: selector bytes, the host's own
    // positioner commands and raw messages, the store.
    EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchSelector1, 1), S_OK);
    EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerGoto, 7, 0), S_OK);
    EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerHalt, 0, 0), S_OK);
    const BYTE raw[] = {0xE0, 0x10, 0x38, 0xF0};
    EXPECT_EQ(rig.Diseqc()->SendDiseqcMessage(raw, sizeof raw, 0, 0), S_OK);
    EXPECT_EQ(rig.Diseqc()->StorePosition("Hotbird"), S_OK);
    EXPECT_EQ(rig.TakeOffered(),
              (Blocks{Selectors(1, 2), Message(GotoStored(7)), Message({0xE0, 0x31, 0x60}),
                      Message({0xE0, 0x10, 0x38, 0xF0}), Message({0xE0, 0x31, 0x6A, 0x07})}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    DiseqcSettings, Settings,
    testing::Values(
        SettingsCase{"NoFile", nullptr, 0, 0},
        SettingsCase{"EmptyFile", "", 0, 0},
        SettingsCase{"OneSwitchRepeat", "[DiSEqC]\r\nSwitchRepeats=1\r\n", 1, 0},
        SettingsCase{"MostOfBoth", "[DiSEqC]\r\nSwitchRepeats=3\r\nGotoRepeats=3\r\nPauseMs=0\r\n", 3, 3},
        SettingsCase{"GotoOnly", "[DiSEqC]\r\nGotoRepeats=2\r\n", 0, 2},
        SettingsCase{"BlanksAroundAndAnyCase", "[diseqc]\r\nswitchrepeats = 2 \r\n", 2, 0},
        SettingsCase{"OutOfRange", "[DiSEqC]\r\nSwitchRepeats=4\r\nGotoRepeats=-1\r\nPauseMs=501\r\n", 0, 0},
        SettingsCase{"NoNumber", "[DiSEqC]\r\nSwitchRepeats=two\r\nGotoRepeats=1x\r\n", 0, 0},
        SettingsCase{"EmptyValues", "[DiSEqC]\r\nSwitchRepeats=\r\nGotoRepeats\r\n", 0, 0},
        SettingsCase{"HugeNumber", "[DiSEqC]\r\nSwitchRepeats=4294967297\r\n", 0, 0},
        SettingsCase{"AnotherSection", "[Other]\r\nSwitchRepeats=2\r\n", 0, 0},
        SettingsCase{"BadPauseKeepsRepeats", "[DiSEqC]\r\nSwitchRepeats=1\r\nPauseMs=fast\r\n", 1, 0},
        SettingsCase{"CommentsAfterValues", "[DiSEqC]\r\nSwitchRepeats=2 ; cheap switch\r\nGotoRepeats=1\t# motor\r\n", 2, 1},
        SettingsCase{"CommentWithoutSpace", "[DiSEqC]\r\nSwitchRepeats=2;cheap\r\n", 0, 0},
        SettingsCase{"CommentedOutLine", "[DiSEqC]\r\n;SwitchRepeats=2\r\nGotoRepeats=1\r\n", 0, 1},
        SettingsCase{"QuotedValue", "[DiSEqC]\r\nSwitchRepeats=\"1\"\r\n", 1, 0},
        SettingsCase{"OnlyTheFirstSectionOfAName", "[DiSEqC]\r\nSwitchRepeats=1\r\n[DiSEqC]\r\nGotoRepeats=2\r\n", 1, 0}),
    [](const testing::TestParamInfo<SettingsCase>& row) { return std::string(row.param.what); });
// clang-format on

// The pause comes before each repeat and before the goto that follows the
// tune's switch message. Sleeping may take longer, never shorter.
TEST(DiseqcSettings, PausesComeBeforeRepeatsAndBeforeTheGotoAfterASwitchMessage) {
    constexpr double kPauseMs = 50;
    constexpr double kClockSlackMs = 1;  // the two clocks round differently
    const struct {
        const char* what;
        const char* file;
        size_t blocks;  // value, switch, [repeat], goto, [repeat]
    } cases[] = {
        {"repeats", "[DiSEqC]\r\nSwitchRepeats=1\r\nGotoRepeats=1\r\nPauseMs=50\r\n", 5},
        {"no repeats", "[DiSEqC]\r\nPauseMs=50\r\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.file);
        EXPECT_EQ(rig.Tune(), S_OK);
        const std::vector<double> times = rig.TakeGetTimes();
        ASSERT_EQ(times.size(), c.blocks);
        // From the switch message on, each block follows a pause.
        for (size_t i = 2; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], kPauseMs - kClockSlackMs) << "block " << i;
        }
    }
}

// The object looks at the file again at most once a second: each change is
// seen within a bounded time, and no switch waits on the disk meanwhile.
TEST(DiseqcSettings, ALivingObjectSeesTheFileAsItIsNow) {
    Rig rig;
    const auto messagesOfSetSwitch = [&rig] {
        EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
        return rig.TakeOffered().size();
    };
    // SetSwitch until it sends that many messages; false if it never does.
    const auto becomes = [&](size_t messages) {
        const ULONGLONG deadline = GetTickCount64() + 5000;
        while (messagesOfSetSwitch() != messages) {
            if (GetTickCount64() > deadline) return false;
            Sleep(20);
        }
        return true;
    };
    EXPECT_EQ(messagesOfSetSwitch(), 1u);
    rig.WriteSettings("[DiSEqC]\r\nSwitchRepeats=2\r\n");
    EXPECT_TRUE(becomes(3));
    rig.WriteSettings("[DiSEqC]\r\nSwitchRepeats=1\r\nGotoRepeats=3\r\n");
    EXPECT_TRUE(becomes(2));
    rig.RemoveSettings();
    EXPECT_TRUE(becomes(1));
}

// SetSwitch until it sends that many messages; false if it never does
// within a few looks at the file.
bool Becomes(Rig& rig, size_t messages) {
    const ULONGLONG deadline = GetTickCount64() + 5000;
    for (;;) {
        EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
        if (rig.TakeOffered().size() == messages) return true;
        if (GetTickCount64() > deadline) return false;
        Sleep(20);
    }
}

// A file that a scanner or an editor holds while the object looks keeps the
// settings read before; the change is seen once the hold ends.
TEST(DiseqcSettings, AFileHeldWhileItIsReadKeepsTheSettingsBefore) {
    Rig rig("[DiSEqC]\r\nSwitchRepeats=2\r\n");
    EXPECT_TRUE(Becomes(rig, 3));
    rig.WriteSettings("[DiSEqC]\r\nSwitchRepeats=1\r\n");
    HANDLE held = CreateFileA(rig.Data().FilePath(kSettingsFile).c_str(), GENERIC_READ, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Past more than one look: never the defaults, never a wait.
    const ULONGLONG until = GetTickCount64() + 1500;
    while (GetTickCount64() < until) {
        const ULONGLONG before = GetTickCount64();
        EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
        EXPECT_LT(GetTickCount64() - before, 1000u);
        ASSERT_EQ(rig.TakeOffered().size(), 3u);
        Sleep(50);
    }
    CloseHandle(held);
    EXPECT_TRUE(Becomes(rig, 2));
}

// An editor may keep the file's size and time: the contents tell.
TEST(DiseqcSettings, ARewriteThatKeepsSizeAndTimeIsSeen) {
    Rig rig("[DiSEqC]\r\nSwitchRepeats=2\r\n");
    EXPECT_TRUE(Becomes(rig, 3));
    const std::string path = rig.Data().FilePath(kSettingsFile);
    WIN32_FILE_ATTRIBUTE_DATA before = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &before));
    rig.WriteSettings("[DiSEqC]\r\nSwitchRepeats=1\r\n");
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &before.ftLastWriteTime));
    CloseHandle(file);
    WIN32_FILE_ATTRIBUTE_DATA after = {};
    ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &after));
    ASSERT_EQ(after.nFileSizeLow, before.nFileSizeLow);
    ASSERT_EQ(CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime), 0);
    // A new object reads the file as it is now, whatever the platform kept of it.
    ComPtr<IBDAPlugin> fresh = support::CreatePlugin();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->SetFilterGraph(&rig.Graph(), 0), E_NOTIMPL);
    ComPtr<IDiseqcControl> freshDiseqc = support::DiseqcOf(fresh.Get());
    rig.TakeOffered();
    EXPECT_EQ(freshDiseqc->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
    EXPECT_EQ(rig.TakeOffered().size(), 2u);
    freshDiseqc.Reset();
    EXPECT_EQ(fresh.Detach()->Release(), 0u);
    EXPECT_TRUE(Becomes(rig, 2));
}

// A repeat the driver refuses refuses its message: the operation answers the
// refusal, no further repeat goes out, and the next tune sends it again.
TEST(DiseqcSettings, ARefusedRepeatIsARefusedMessage) {
    Rig rig("[DiSEqC]\r\nSwitchRepeats=2\r\nGotoRepeats=2\r\n");
    EXPECT_EQ(rig.Tune(), S_OK);
    rig.TakeOffered();

    // The switch: port 2, its first repeat refused (value, switch, repeat).
    rig.Port(2);
    const int switchRepeat = IndexOfGet([&rig] { rig.Tune(); }, 2);
    rig.Port(1);
    EXPECT_EQ(rig.Tune(), S_OK);
    rig.TakeOffered();
    rig.Port(2);
    CallJournal::Instance().Reset();
    CallJournal::Instance().FailCall(switchRepeat, kFault);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(),
              (Blocks{Value(), Message(CommittedSwitch(0xFB)), Message({0xE1, 0x10, 0x38, 0xFB})}));
    rig.Port(1);
    Blocks back = {Value()};
    AddRepeated(back, CommittedSwitch(0xF7), 2);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), back);

    // The goto by number, its first repeat refused.
    const int gotoRepeat = IndexOfGet([&rig] { rig.Diseqc()->GotoPosition(7); }, 1);
    EXPECT_EQ(rig.Diseqc()->GotoPositionByName("Astra"), S_OK);
    rig.TakeOffered();
    CallJournal::Instance().Reset();
    CallJournal::Instance().FailCall(gotoRepeat, kFault);
    EXPECT_EQ(rig.Diseqc()->GotoPosition(7), kFault);
    EXPECT_EQ(rig.TakeOffered(),
              (Blocks{Message(GotoStored(7)), Message({0xE1, 0x31, 0x6B, 0x07})}));
    Blocks gotoBack = {Value()};
    AddRepeated(gotoBack, GotoStored(5), 2);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), gotoBack);
}

}  // namespace
