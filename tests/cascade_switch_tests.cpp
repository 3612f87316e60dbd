// More than four LNBs: a DiSEqC 1.1 uncommitted switch in the cable, alone or
// with a committed one, in either order. Which messages each index sends, in
// which order and framing, when each switch gets its message again, and that
// without [Switch] every byte stays as before. Seen as the driver sees the
// blocks, and when it gets them.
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
using Blocks = std::vector<std::string>;

constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);
constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,5\r\n2=Hotbird,7\r\n";

constexpr LONG kHighFrequency = 11778000;  // high band of a universal LNB
constexpr LONG kLowFrequency = 11362000;
constexpr LONG kSymbolRate = 27500000;
constexpr Polarisation kH = BDA_POLARISATION_LINEAR_H;
constexpr Polarisation kV = BDA_POLARISATION_LINEAR_V;

// The layouts of the cable, as users write them.
constexpr char kNoSwitchSection[] = "";
constexpr char kUncommittedFirst[] = "[Switch]\r\nUncommitted=1\r\n";
constexpr char kCommittedFirst[] = "[Switch]\r\nUncommitted=1\r\nOrder=CommittedFirst\r\n";
constexpr char kUncommittedAlone[] = "[Switch]\r\nUncommitted=1\r\nCommitted=0\r\n";

std::string Message(std::vector<BYTE> bytes) {
    return sim::DescribeBlockBytes(sim::DiseqcImage(bytes));
}
std::string Value() { return sim::DescribeBlockBytes(sim::ValueImage(1)); }
std::string Selectors(BYTE first, BYTE second) {
    return sim::DescribeBlockBytes(sim::SwitchImage(first, second));
}
// "E0 10 39 Fu": the uncommitted switch; "E0 10 38 Fx": the committed one.
std::string U(BYTE switchByte, BYTE framing = 0xE0) {
    return Message({framing, 0x10, 0x39, switchByte});
}
std::string C(BYTE switchByte, BYTE framing = 0xE0) {
    return Message({framing, 0x10, 0x38, switchByte});
}
std::string GotoStored(BYTE number) { return Message({0xE0, 0x31, 0x6B, number}); }

Blocks Joined(std::initializer_list<Blocks> parts) {
    Blocks all;
    for (const Blocks& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// What the host asks for on one channel change.
struct Channel {
    LONG frequency = kHighFrequency;
    LONG symbolRate = kSymbolRate;
    Polarisation polarisation = kH;
    LONG switchType = contract::kSwitchCommitted;
    LONG lnbIndex = 1;
    LONG motorPosition = 0;
};

Channel Index(LONG lnbIndex) {
    Channel channel;
    channel.lnbIndex = lnbIndex;
    return channel;
}

// A plug-in over a data folder with positions 5 and 7 and the given settings
// file, attached to a graph with the card's tuner.
class Rig : public support::PluginOnTuner {
public:
    explicit Rig(const std::string& settings) : PluginOnTuner(FilesWith(settings)) {
        diseqc_ = support::DiseqcOf(Plugin());
        Request(Channel());
    }

    void Request(const Channel& channel) {
        Host().Set(channel.frequency, channel.symbolRate, channel.polarisation, 9750000, 10600000,
                   channel.switchType, channel.lnbIndex, channel.motorPosition);
    }
    HRESULT Tune(const Channel& channel) {
        Request(channel);
        return PluginOnTuner::Tune();
    }
    using PluginOnTuner::Tune;
    IDiseqcControl* Diseqc() { return diseqc_.Get(); }
    void WriteSettings(const std::string& settings) { Data().Write(kSettingsFile, settings); }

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
    static support::DataFiles FilesWith(const std::string& settings) {
        return {{"MotorPosition.ini", kPositions}, {kSettingsFile, settings}};
    }

    ComPtr<IDiseqcControl> diseqc_;
};

// ---------------------------------------------------------------------------
// The messages of each index
// ---------------------------------------------------------------------------

struct MessagesCase {
    const char* what;
    std::string settings;
    Channel channel;  // motor position 5, so the goto shows what comes last
    Blocks selection;
};

void PrintTo(const MessagesCase& c, std::ostream* out) { *out << c.what; }

class Messages : public testing::TestWithParam<MessagesCase> {};

// A new object knows no switch: its first tune sends the whole selection,
// then the goto. The host's SetSwitch with the same type and index sends the
// same messages, with the polarisation and band of that tune.
TEST_P(Messages, OfTheFirstTuneAndOfTheHostsSetSwitch) {
    const MessagesCase& c = GetParam();
    Rig rig(c.settings);
    Channel channel = c.channel;
    channel.motorPosition = 5;
    EXPECT_EQ(rig.Tune(channel), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Joined({{Value()}, c.selection, {GotoStored(5)}}));

    EXPECT_EQ(rig.Diseqc()->SetSwitch(static_cast<ULONG>(channel.switchType),
                                      static_cast<ULONG>(channel.lnbIndex)),
              S_OK);
    EXPECT_EQ(rig.TakeOffered(), c.selection);
}

Channel IndexWith(LONG lnbIndex, Polarisation polarisation, LONG frequency) {
    Channel channel = Index(lnbIndex);
    channel.polarisation = polarisation;
    channel.frequency = frequency;
    return channel;
}

Channel Selector1(LONG value) {
    Channel channel = Index(value);
    channel.switchType = contract::kSwitchSelector1;
    return channel;
}

std::string WithRepeats(const char* layout, const char* diseqc) {
    return std::string(layout) + diseqc;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CascadeSwitch, Messages,
    testing::Values(
        // Without an uncommitted switch: the committed message of today.
        MessagesCase{"NoSwitchSection", kNoSwitchSection, Index(1), {C(0xF7)}},
        MessagesCase{"NoSwitchSectionIndexAboveThree", kNoSwitchSection, Index(5), {C(0xF0)}},
        MessagesCase{"UncommittedOff", "[Switch]\r\nUncommitted=0\r\nCommitted=0\r\nOrder=CommittedFirst\r\n", Index(1), {C(0xF7)}},
        MessagesCase{"UnreadableUncommitted", "[Switch]\r\nUncommitted=maybe\r\n", Index(6), {C(0xF0)}},
        // Uncommitted switch nearer the card: input N / 4 first, then port N % 4.
        MessagesCase{"UncommittedFirstIndex0", kUncommittedFirst, Index(0), {U(0xF0), C(0xF3)}},
        MessagesCase{"UncommittedFirstIndex1", kUncommittedFirst, Index(1), {U(0xF0), C(0xF7)}},
        MessagesCase{"UncommittedFirstIndex6", kUncommittedFirst, Index(6), {U(0xF1), C(0xFB)}},
        MessagesCase{"UncommittedFirstIndex6VerticalLow", kUncommittedFirst, IndexWith(6, kV, kLowFrequency), {U(0xF1), C(0xF8)}},
        MessagesCase{"UncommittedFirstIndex42", kUncommittedFirst, Index(42), {U(0xFA), C(0xFB)}},
        MessagesCase{"UncommittedFirstIndex63", kUncommittedFirst, Index(63), {U(0xFF), C(0xFF)}},
        MessagesCase{"OrderWrittenOut", "[Switch]\r\nUncommitted=1\r\nCommitted=1\r\nOrder=UncommittedFirst\r\n", Index(6), {U(0xF1), C(0xFB)}},
        // An index beyond the inputs names none: the plain bytes.
        MessagesCase{"UncommittedFirstIndex64", kUncommittedFirst, Index(64), {U(0xF0), C(0xF0)}},
        MessagesCase{"UncommittedFirstNegativeIndex", kUncommittedFirst, Index(-1), {U(0xF0), C(0xF0)}},
        // Committed switch nearer the card: the port first.
        MessagesCase{"CommittedFirstIndex6", kCommittedFirst, Index(6), {C(0xFB), U(0xF1)}},
        MessagesCase{"CommittedFirstIndex63", kCommittedFirst, Index(63), {C(0xFF), U(0xFF)}},
        MessagesCase{"CommittedFirstIndex64", kCommittedFirst, Index(64), {C(0xF0), U(0xF0)}},
        // The uncommitted switch alone: input N, no committed message.
        MessagesCase{"AloneIndex5", kUncommittedAlone, Index(5), {U(0xF5)}},
        MessagesCase{"AloneIndex15", kUncommittedAlone, Index(15), {U(0xFF)}},
        MessagesCase{"AloneIndex16", kUncommittedAlone, Index(16), {U(0xF0)}},
        MessagesCase{"AloneOrderIsMoot", "[Switch]\r\nUncommitted=1\r\nCommitted=0\r\nOrder=CommittedFirst\r\n", Index(5), {U(0xF5)}},
        // The driver's selectors go out as ever.
        MessagesCase{"SelectorsBesideACascade", kUncommittedFirst, Selector1(6), {Selectors(6, 2)}},
        // Repeats: the whole sequence again, each message framed E1.
        MessagesCase{"UncommittedFirstTwoRepeats", WithRepeats(kUncommittedFirst, "[DiSEqC]\r\nSwitchRepeats=2\r\n"), Index(6),
                     {U(0xF1), C(0xFB), U(0xF1, 0xE1), C(0xFB, 0xE1), U(0xF1, 0xE1), C(0xFB, 0xE1)}},
        MessagesCase{"CommittedFirstOneRepeat", WithRepeats(kCommittedFirst, "[DiSEqC]\r\nSwitchRepeats=1\r\n"), Index(6),
                     {C(0xFB), U(0xF1), C(0xFB, 0xE1), U(0xF1, 0xE1)}},
        MessagesCase{"AloneThreeRepeats", WithRepeats(kUncommittedAlone, "[DiSEqC]\r\nSwitchRepeats=3\r\n"), Index(9),
                     {U(0xF9), U(0xF9, 0xE1), U(0xF9, 0xE1), U(0xF9, 0xE1)}},
        MessagesCase{"SelectorsAreNotRepeated", WithRepeats(kUncommittedFirst, "[DiSEqC]\r\nSwitchRepeats=3\r\n"), Selector1(6), {Selectors(6, 2)}}),
    [](const testing::TestParamInfo<MessagesCase>& row) { return std::string(row.param.what); });
// clang-format on

// The pause comes before each repeat, between the two messages of a
// sequence, and before the goto that follows the last switch message.
// Sleeping may take longer, never shorter.
TEST(CascadeSwitch, PausesComeBetweenTheMessagesAndBeforeEachRepeatAndTheGoto) {
    constexpr double kPauseMs = 50;
    constexpr double kClockSlackMs = 1;  // the two clocks round differently
    const struct {
        const char* what;
        const char* layout;
        size_t switchMessages;
    } cases[] = {
        {"uncommitted first", kUncommittedFirst, 4},
        {"committed first", kCommittedFirst, 4},
        {"uncommitted alone", kUncommittedAlone, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(WithRepeats(c.layout, "[DiSEqC]\r\nSwitchRepeats=1\r\nPauseMs=50\r\n"));
        Channel channel = Index(6);
        channel.motorPosition = 5;
        EXPECT_EQ(rig.Tune(channel), S_OK);
        std::vector<double> times = rig.TakeGetTimes();
        ASSERT_EQ(times.size(), 1 + c.switchMessages + 1);  // value, switch messages, goto
        for (size_t i = 2; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], kPauseMs - kClockSlackMs) << "block " << i;
        }

        EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 6), S_OK);
        times = rig.TakeGetTimes();
        ASSERT_EQ(times.size(), c.switchMessages);
        for (size_t i = 1; i < times.size(); ++i) {
            EXPECT_GE(times[i] - times[i - 1], kPauseMs - kClockSlackMs) << "message " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Channel changes: each switch gets its message when it may not stand where
// the channel needs it
// ---------------------------------------------------------------------------

enum class DriverAnswer { Accepts, Refuses, Unsupported };

struct Zap {
    const char* change;
    Channel channel;
    DriverAnswer driver;
    Blocks offered;
};

struct ZapSequence {
    const char* name;
    const char* settings;
    std::vector<Zap> zaps;
};

Channel Make(LONG frequency, LONG symbolRate, Polarisation polarisation, LONG switchType,
             LONG lnbIndex) {
    return {frequency, symbolRate, polarisation, switchType, lnbIndex, 0};
}

TEST(CascadeSwitch, EachChannelChangeSendsWhatEachSwitchMayNotHave) {
    const std::string value = Value();
    constexpr LONG f1 = kHighFrequency, f2 = kLowFrequency;
    constexpr LONG s1 = kSymbolRate, s2 = 22000000;
    constexpr DriverAnswer ok = DriverAnswer::Accepts, refused = DriverAnswer::Refuses,
                           unsupported = DriverAnswer::Unsupported;
    // clang-format off
    const ZapSequence sequences[] = {
        {"uncommitted switch nearer the card", kUncommittedFirst, {
            {"first request, index 1",       Make(f1, s1, kH, 3, 1),  ok, {value, U(0xF0), C(0xF7)}},
            {"same channel twice",           Make(f1, s1, kH, 3, 1),  ok, {value}},
            {"polarisation only",            Make(f1, s1, kV, 3, 1),  ok, {value, C(0xF5)}},
            {"frequency, to low band",       Make(f2, s1, kV, 3, 1),  ok, {value, C(0xF4)}},
            {"symbol rate only",             Make(f2, s2, kV, 3, 1),  ok, {value, C(0xF4)}},
            {"port only, index 2",           Make(f2, s2, kV, 3, 2),  ok, {value, C(0xF8)}},
            {"input only, index 6",          Make(f2, s2, kV, 3, 6),  ok, {value, U(0xF1), C(0xF8)}},
            {"index 6 again",                Make(f2, s2, kV, 3, 6),  ok, {value}},
            {"back to input 0, index 2",     Make(f2, s2, kV, 3, 2),  ok, {value, U(0xF0), C(0xF8)}},
            {"index 64 names no input",      Make(f2, s2, kV, 3, 64), ok, {value, C(0xF0)}},
            {"index 0: input 0 already",     Make(f2, s2, kV, 3, 0),  ok, {value, C(0xF0)}},
            {"the driver's selectors",       Make(f2, s2, kV, 1, 0),  ok, {value, Selectors(0, 2)}},
            {"back: they may have sent any", Make(f2, s2, kV, 3, 0),  ok, {value, U(0xF0), C(0xF0)}},
        }},
        {"committed switch nearer the card", kCommittedFirst, {
            {"first request, index 1",       Make(f1, s1, kH, 3, 1),  ok, {value, C(0xF7), U(0xF0)}},
            {"same channel twice",           Make(f1, s1, kH, 3, 1),  ok, {value}},
            {"polarisation only",            Make(f1, s1, kV, 3, 1),  ok, {value, C(0xF5)}},
            {"frequency, to low band",       Make(f2, s1, kV, 3, 1),  ok, {value, C(0xF4)}},
            {"input only, index 5",          Make(f2, s1, kV, 3, 5),  ok, {value, U(0xF1)}},
            {"port only, index 6",           Make(f2, s1, kV, 3, 6),  ok, {value, C(0xF8), U(0xF1)}},
            {"index 6 again",                Make(f2, s1, kV, 3, 6),  ok, {value}},
            {"band and input, index 2",      Make(f1, s1, kV, 3, 2),  ok, {value, C(0xF9), U(0xF0)}},
        }},
        {"uncommitted switch alone", kUncommittedAlone, {
            {"first request, index 3",       Make(f1, s1, kH, 3, 3),  ok, {value, U(0xF3)}},
            {"same channel twice",           Make(f1, s1, kH, 3, 3),  ok, {value}},
            {"polarisation only",            Make(f1, s1, kV, 3, 3),  ok, {value}},
            {"frequency and symbol rate",    Make(f2, s2, kV, 3, 3),  ok, {value}},
            {"input 12",                     Make(f2, s2, kV, 3, 12), ok, {value, U(0xFC)}},
            {"the driver's selectors",       Make(f2, s2, kV, 1, 2),  ok, {value, Selectors(2, 2)}},
            {"back to input 12",             Make(f2, s2, kV, 3, 12), ok, {value, U(0xFC)}},
            {"the same selectors again",     Make(f2, s2, kV, 1, 2),  ok, {value, Selectors(2, 2)}},
        }},
        {"refused selections are sent again", kUncommittedFirst, {
            {"index 1",                      Make(f1, s1, kH, 3, 1),  ok, {value, U(0xF0), C(0xF7)}},
            {"index 6 refused at its first", Make(f1, s1, kH, 3, 6),  refused, {value, U(0xF1)}},
            {"back to index 1",              Make(f1, s1, kH, 3, 1),  ok, {value, U(0xF0), C(0xF7)}},
            {"polarisation refused",         Make(f1, s1, kV, 3, 1),  refused, {value, C(0xF5)}},
            {"back to horizontal",           Make(f1, s1, kH, 3, 1),  ok, {value, U(0xF0), C(0xF7)}},
            {"index 6 never reached it",     Make(f1, s1, kH, 3, 6),  unsupported, {}},
            {"back: all in place",           Make(f1, s1, kH, 3, 1),  ok, {value}},
        }},
        {"refused alone", kUncommittedAlone, {
            {"index 3",                      Make(f1, s1, kH, 3, 3),  ok, {value, U(0xF3)}},
            {"index 4 refused",              Make(f1, s1, kH, 3, 4),  refused, {value, U(0xF4)}},
            {"back to index 3",              Make(f1, s1, kH, 3, 3),  ok, {value, U(0xF3)}},
            {"index 4 never reached it",     Make(f1, s1, kH, 3, 4),  unsupported, {}},
            {"back: in place",               Make(f1, s1, kH, 3, 3),  ok, {value}},
        }},
    };
    // clang-format on

    for (const ZapSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Rig rig(sequence.settings);
        for (const Zap& zap : sequence.zaps) {
            SCOPED_TRACE(zap.change);
            rig.Driver().SetResult("Get", zap.driver == DriverAnswer::Refuses ? kFault : S_OK);
            rig.Driver().SetResult("QuerySupported",
                                   zap.driver == DriverAnswer::Unsupported ? kFault : S_OK);
            EXPECT_EQ(rig.Tune(zap.channel), S_OK);
            EXPECT_EQ(rig.TakeOffered(), zap.offered);
        }
    }
}

// The journal number of the n-th driver Get that action makes (from 0).
int IndexOfGet(const std::function<void()>& action, int n) {
    CallJournal::Instance().Reset();
    action();
    return CallJournal::Instance().IndexOf("Tuner.Pin0.Driver.Get", n);
}

// The farther switch's message refused after the nearer one's was taken:
// either switch may stand anywhere, so the same channel sends both again.
TEST(CascadeSwitch, ARefusalOfTheSecondMessageLeavesBothSwitchesUnknown) {
    const struct {
        const char* layout;
        Blocks again;  // index 6 once more
    } cases[] = {
        {kUncommittedFirst, {Value(), U(0xF1), C(0xFB)}},
        {kCommittedFirst, {Value(), C(0xFB), U(0xF1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        Rig rig(c.layout);
        EXPECT_EQ(rig.Tune(Index(1)), S_OK);
        // Value request, then both messages: the second one's Get.
        const int second = IndexOfGet([&rig] { rig.Tune(Index(6)); }, 2);
        ASSERT_GE(second, 0);
        EXPECT_EQ(rig.Tune(Index(1)), S_OK);
        rig.TakeOffered();

        CallJournal::Instance().Reset();
        CallJournal::Instance().FailCall(second, kFault);
        EXPECT_EQ(rig.Tune(Index(6)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), c.again);  // the second message was offered, and refused
        EXPECT_EQ(rig.Tune(Index(6)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), c.again);
    }
}

// ---------------------------------------------------------------------------
// What makes the switches unknown between two equal tunes
// ---------------------------------------------------------------------------

struct Event {
    const char* what;
    std::function<HRESULT(Rig&)> action;
    HRESULT result;
    bool forgets;  // the next tune of index 1 sends every switch message again
};

void PrintTo(const Event& event, std::ostream* out) { *out << event.what; }

class BetweenTwoTunes : public testing::TestWithParam<Event> {};

std::function<HRESULT(Rig&)> SetSwitch(ULONG type, ULONG value) {
    return [=](Rig& rig) { return rig.Diseqc()->SetSwitch(type, value); };
}

std::function<HRESULT(Rig&)> Raw(std::vector<BYTE> bytes) {
    return [bytes](Rig& rig) {
        return rig.Diseqc()->SendDiseqcMessage(bytes.data(), static_cast<ULONG>(bytes.size()), 0,
                                               0);
    };
}

// A call that the driver answers: refused at Get (it had the block) or at
// QuerySupported (it never had it).
std::function<HRESULT(Rig&)> Refused(const char* method, std::function<HRESULT(Rig&)> action) {
    return [=](Rig& rig) {
        rig.Driver().SetResult(method, kFault);
        const HRESULT result = action(rig);
        rig.Driver().SetResult(method, S_OK);
        return result;
    };
}

// Another channel, index 6; the tune answers S_OK whatever the driver did.
HRESULT TuneIndex6(Rig& rig) { return rig.Tune(Index(6)); }

HRESULT AttachTheSameGraph(Rig& rig) { return rig.Plugin()->SetFilterGraph(&rig.Graph(), 0); }

HRESULT ReleaseThenAttach(Rig& rig) {
    const HRESULT released = rig.Plugin()->ReleaseFilterGraph();
    const HRESULT attached = rig.Plugin()->SetFilterGraph(&rig.Graph(), 0);
    return released == attached ? attached : E_UNEXPECTED;
}

TEST_P(BetweenTwoTunes, TheNextTuneSendsWhatTheEventMayHaveUndone) {
    const Event& event = GetParam();
    const struct {
        const char* layout;
        Blocks selection;  // every switch message of index 1
    } layouts[] = {
        {kUncommittedFirst, {U(0xF0), C(0xF7)}},
        {kCommittedFirst, {C(0xF7), U(0xF0)}},
        {kUncommittedAlone, {U(0xF1)}},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.layout);
        Rig rig(layout.layout);
        EXPECT_EQ(rig.Tune(Index(1)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Joined({{Value()}, layout.selection}));

        EXPECT_EQ(event.action(rig), event.result);
        rig.TakeOffered();
        EXPECT_EQ(rig.Tune(Index(1)), S_OK);
        EXPECT_EQ(rig.TakeOffered(),
                  event.forgets ? Joined({{Value()}, layout.selection}) : Blocks{Value()});
        EXPECT_EQ(rig.Tune(Index(1)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{Value()});
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CascadeSwitch, BetweenTwoTunes,
    testing::Values(
        Event{"SetFilterGraph", AttachTheSameGraph, E_NOTIMPL, true},
        Event{"ReleaseFilterGraphThenAttach", ReleaseThenAttach, E_NOTIMPL, true},
        Event{"HostSetSwitchToTheSameIndex", SetSwitch(contract::kSwitchCommitted, 1), S_OK, true},
        Event{"HostSetSwitchElsewhere", SetSwitch(contract::kSwitchCommitted, 6), S_OK, true},
        Event{"HostSetSwitchSelectors", SetSwitch(contract::kSwitchSelector1, 1), S_OK, true},
        Event{"HostSetSwitchRefusedByTheDriver", Refused("Get", SetSwitch(contract::kSwitchCommitted, 1)), kFault, true},
        Event{"HostSetSwitchThatNeverReachedIt", Refused("QuerySupported", SetSwitch(contract::kSwitchCommitted, 6)), kFault, false},
        Event{"HostSetSwitchOfNoType", SetSwitch(4, 1), E_FAIL, false},
        Event{"HostRawUncommittedMessage", Raw({0xE0, 0x10, 0x39, 0xF3}), S_OK, true},
        Event{"HostRawPositionerMessage", Raw({0xE0, 0x31, 0x60}), S_OK, true},
        Event{"HostRawMessageRefused", Refused("Get", Raw({0xE0, 0x10, 0x39, 0xF3})), kFault, true},
        Event{"HostGotoByNumber", [](Rig& rig) { return rig.Diseqc()->GotoPosition(7); }, S_OK, false},
        Event{"HostHalt", [](Rig& rig) { return rig.Diseqc()->PositionerCommand(contract::kPositionerHalt, 0, 0); }, S_OK, false},
        Event{"TuneElsewhereRefusedByTheDriver", Refused("Get", TuneIndex6), S_OK, true},
        Event{"TuneElsewhereThatNeverReachedIt", Refused("QuerySupported", TuneIndex6), S_OK, false}),
    [](const testing::TestParamInfo<Event>& row) { return std::string(row.param.what); });
// clang-format on

// A new object knows nothing of the switches another one set on the same card.
TEST(CascadeSwitch, ANewObjectSendsEverySwitchMessage) {
    Rig rig(kCommittedFirst);
    EXPECT_EQ(rig.Tune(Index(6)), S_OK);
    rig.TakeOffered();
    ComPtr<IBDAPlugin> fresh = support::CreatePlugin();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->SetFilterGraph(&rig.Graph(), 0), E_NOTIMPL);
    EXPECT_EQ(fresh->Tune(&rig.Host().request), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), C(0xFB), U(0xF1)}));
    EXPECT_EQ(fresh.Detach()->Release(), 0u);
    EXPECT_EQ(rig.Tune(Index(6)), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{Value()});
}

// The user rewires and edits [Switch] while the host runs: under the new
// layout an index leads elsewhere, so the same channel sends every message of
// the new layout once the object has seen the file.
TEST(CascadeSwitch, AChangedLayoutSendsTheNewSelectionForTheSameChannel) {
    const struct {
        const char* what;
        const char* before;
        Blocks first;  // index 6
        const char* after;
        Blocks next;
    } cases[] = {
        {"a cascade added", kNoSwitchSection, {C(0xF0)}, kCommittedFirst, {C(0xFB), U(0xF1)}},
        {"the order turned",
         kUncommittedFirst,
         {U(0xF1), C(0xFB)},
         kCommittedFirst,
         {C(0xFB), U(0xF1)}},
        {"the committed switch taken out",
         kUncommittedFirst,
         {U(0xF1), C(0xFB)},
         kUncommittedAlone,
         {U(0xF6)}},
        {"the cascade taken out", kUncommittedAlone, {U(0xF6)}, kNoSwitchSection, {C(0xF0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.before);
        EXPECT_EQ(rig.Tune(Index(6)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Joined({{Value()}, c.first}));
        rig.WriteSettings(c.after);
        // The object looks at the file at most once a second.
        const ULONGLONG deadline = GetTickCount64() + 5000;
        Blocks offered;
        do {
            if (GetTickCount64() > deadline) break;
            Sleep(20);
            EXPECT_EQ(rig.Tune(Index(6)), S_OK);
            offered = rig.TakeOffered();
        } while (offered == Blocks{Value()});
        EXPECT_EQ(offered, Joined({{Value()}, c.next}));
        EXPECT_EQ(rig.Tune(Index(6)), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{Value()});
    }
}

}  // namespace
