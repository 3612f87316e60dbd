// The support trace: with [Trace] File=1 in SatTunerPlugin.ini, each host
// call that may reach the equipment writes its line to SatTunerPlugin.log,
// then a line for each block the driver was offered, with what the bytes
// mean and what the driver answered, and a tune's wait for the dish. The
// driver gets the same blocks and the host the same answers as without the
// trace, also while the log can't be written. At its bound the log becomes
// SatTunerPlugin.log.1; processes and objects that write it at once never
// mix their lines.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "PluginOnTuner.h"
#include "SimTuner.h"
#include "TestDataFolder.h"
#include "TraceLog.h"

namespace {

using support::ComPtr;
using Lines = std::vector<std::string>;

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr char kLog[] = "SatTunerPlugin.log";
constexpr char kOlderLog[] = "SatTunerPlugin.log.1";
constexpr char kTraceOn[] = "[Trace]\r\nFile=1\r\n";
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,5\r\n2=Hotbird,7\r\n";
constexpr size_t kBound = 1024 * 1024;
constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);

constexpr LONG kFrequency = 11778000;  // high band of a universal LNB
constexpr LONG kSymbolRate = 27500000;

// The line a tune of the rig's channel writes for what it asks of the switch.
std::string ChannelLine(LONG port) {
    return "  channel 11778000 kHz, horizontal, symbol rate 27500000, LNB 9750000/10600000 kHz "
           "(high band), switch type 3, LNB index " +
           std::to_string(port);
}

// A plug-in over a data folder with positions 5 and 7 and the settings
// given, attached to a graph with the card's tuner.
class Rig : public support::PluginOnTuner {
public:
    explicit Rig(const std::string& settings = kTraceOn, support::DataFiles more = {})
        : PluginOnTuner(Files(settings, std::move(more))) {
        diseqc_ = support::DiseqcOf(Plugin());
        Port(1);
    }

    IDiseqcControl* Diseqc() { return diseqc_.Get(); }

    // The host's channel: committed switch port, horizontal, high band.
    void Port(LONG port, LONG motorPosition = 0) {
        Host().Set(kFrequency, kSymbolRate, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                   contract::kSwitchCommitted, port, motorPosition);
    }

    void WriteSettings(const std::string& settings) { Data().Write(kSettingsFile, settings); }
    void DeleteLog() {
        EXPECT_TRUE(DeleteFileA(Data().FilePath(kLog).c_str()));
        seen_ = 0;
    }

    support::TraceLog Log() const { return support::ReadTraceLog(Data().Read(kLog)); }

    // The texts of the lines written since the last look; every line whole.
    Lines TakeLines() {
        const support::TraceLog log = Log();
        EXPECT_EQ(log.broken, Lines{});
        const Lines texts = support::TraceTexts(log, seen_);
        seen_ = log.lines.size();
        return texts;
    }

private:
    static support::DataFiles Files(const std::string& settings, support::DataFiles more) {
        support::DataFiles files = {{"MotorPosition.ini", kPositions}};
        if (!settings.empty()) files.emplace_back(kSettingsFile, settings);
        for (auto& file : more) files.push_back(std::move(file));
        return files;
    }

    ComPtr<IDiseqcControl> diseqc_;
    size_t seen_ = 0;
};

// Whole lines of another object, of about 100 bytes, size bytes in all (at
// least 100).
std::string Filler(size_t size) {
    const std::string prefix = "2027-01-04 10:00:00.000 pid 1 object 1 ";
    const size_t length = 98;
    std::string text;
    while (size - text.size() >= 2 * length) text += prefix + std::string(57, 'x') + "\r\n";
    return text + prefix + std::string(size - text.size() - prefix.size() - 2, 'y') + "\r\n";
}

TEST(Trace, IsOffUnlessTheUserSwitchesItOn) {
    for (const char* settings : {"", "[DiSEqC]\r\nSwitchRepeats=1\r\n", "[Trace]\r\nFile=0\r\n"}) {
        SCOPED_TRACE(settings);
        Rig rig(settings);
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.Diseqc()->SetSwitch(contract::kSwitchCommitted, 2), S_OK);
        EXPECT_EQ(rig.Diseqc()->GotoPositionByName("Astra"), S_OK);
        EXPECT_FALSE(rig.Data().Exists(kLog));
    }
}

// The call's line, then each block in the order the driver got them, its
// repeats told apart; the driver gets what it gets without the trace.
TEST(Trace, ATuneWritesItsCallThenEachBlockWithItsMeaningAndTheDriversAnswer) {
    const std::string repeats = "[DiSEqC]\r\nSwitchRepeats=1\r\nGotoRepeats=1\r\nPauseMs=5\r\n";
    Rig traced(repeats + kTraceOn);
    Rig plain(repeats);
    for (Rig* rig : {&traced, &plain}) {
        rig->Port(1, 5);
        EXPECT_EQ(rig->Tune(), S_OK);
    }
    EXPECT_EQ(traced.TakeOffered(), plain.TakeOffered());
    EXPECT_EQ(
        traced.TakeLines(),
        (Lines{"Tune", "  value request 1 -> S_OK", ChannelLine(1),
               "  E0 10 38 F7: committed switch, port 1, horizontal, high band -> S_OK",
               "  E1 10 38 F7: committed switch, port 1, horizontal, high band, repeated "
               "transmission 1 of 1, after 5 ms -> S_OK",
               "  E0 31 6B 05: go to stored position 5 -> S_OK",
               "  E1 31 6B 05: go to stored position 5, repeated transmission 1 of 1, after 5 ms "
               "-> S_OK"}));
    EXPECT_FALSE(plain.Data().Exists(kLog));

    // A channel change to the same channel sends only the value request.
    EXPECT_EQ(traced.Tune(), S_OK);
    EXPECT_EQ(traced.TakeLines(), (Lines{"Tune", "  value request 1 -> S_OK", ChannelLine(1)}));

    // Every line names this process and the one object, in time order.
    const support::TraceLog log = traced.Log();
    ASSERT_EQ(log.lines.size(), 10u);
    for (const support::TraceLine& line : log.lines) {
        EXPECT_EQ(line.pid, GetCurrentProcessId());
        EXPECT_EQ(line.object, log.lines[0].object);
        EXPECT_GE(line.time, log.lines[0].time);
    }
}

struct CallCase {
    const char* what;
    std::function<HRESULT(IDiseqcControl*, sim::SimDriver&)> call;
    HRESULT result;
    Lines lines;
};

void PrintTo(const CallCase& c, std::ostream* out) { *out << c.what; }

class EachCall : public testing::TestWithParam<CallCase> {};

HRESULT Raw(IDiseqcControl* diseqc, std::vector<BYTE> bytes) {
    return diseqc->SendDiseqcMessage(bytes.data(), static_cast<ULONG>(bytes.size()), 0, 0);
}

// Each call on a fresh object, with the trace and without: the same blocks
// and the same answer, and the trace says what they were.
TEST_P(EachCall, WritesWhatCameOfIt) {
    const CallCase& c = GetParam();
    Rig traced;
    Rig plain("");
    EXPECT_EQ(c.call(traced.Diseqc(), traced.Driver()), c.result);
    EXPECT_EQ(c.call(plain.Diseqc(), plain.Driver()), c.result);
    EXPECT_EQ(traced.TakeOffered(), plain.TakeOffered());
    EXPECT_EQ(traced.TakeLines(), c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Trace, EachCall,
    testing::Values(
        CallCase{"committed switch before any tune",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     return d->SetSwitch(contract::kSwitchCommitted, 2);
                 },
                 S_OK,
                 {"SetSwitch(3, 2)",
                  "  E0 10 38 F8: committed switch, port 2, vertical, low band -> S_OK"}},
        CallCase{"selector byte",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     return d->SetSwitch(contract::kSwitchSelector1, 5);
                 },
                 S_OK,
                 {"SetSwitch(1, 5)", "  selector bytes 05 02 -> S_OK"}},
        CallCase{"uncommitted switch",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     return Raw(d, {0xE0, 0x10, 0x39, 0xF2});
                 },
                 S_OK,
                 {"SendDiseqcMessage(E0 10 39 F2)",
                  "  E0 10 39 F2: uncommitted switch, input 2 -> S_OK"}},
        CallCase{
            "go to an angle west",
            [](IDiseqcControl* d, sim::SimDriver&) {
                return Raw(d, {0xE0, 0x31, 0x6E, 0xD0, 0x58});
            },
            S_OK,
            {"SendDiseqcMessage(E0 31 6E D0 58)", "  E0 31 6E D0 58: go to angle 5.5 W -> S_OK"}},
        CallCase{
            "go to an angle east",
            [](IDiseqcControl* d, sim::SimDriver&) {
                return Raw(d, {0xE0, 0x31, 0x6E, 0xE1, 0x23});
            },
            S_OK,
            {"SendDiseqcMessage(E0 31 6E E1 23)", "  E0 31 6E E1 23: go to angle 18.2 E -> S_OK"}},
        CallCase{"committed switch, some lines as they were",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     return Raw(d, {0xE0, 0x10, 0x38, 0x12});
                 },
                 S_OK,
                 {"SendDiseqcMessage(E0 10 38 12)",
                  "  E0 10 38 12: committed switch, horizontal, low band, the rest as it was -> "
                  "S_OK"}},
        CallCase{"drive for seconds, until halted",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     Raw(d, {0xE0, 0x31, 0x69, 0x05});
                     return Raw(d, {0xE1, 0x31, 0x68, 0x00});
                 },
                 S_OK,
                 {"SendDiseqcMessage(E0 31 69 05)", "  E0 31 69 05: drive west for 5 s -> S_OK",
                  "SendDiseqcMessage(E1 31 68 00)",
                  "  E1 31 68 00: drive east until halted, repeated transmission -> S_OK"}},
        CallCase{
            "no command, too short, another address, more bytes",
            [](IDiseqcControl* d, sim::SimDriver&) {
                Raw(d, {0x70, 0x10});
                Raw(d, {0xE0, 0x10});
                Raw(d, {0xE2, 0x14, 0x38, 0xF0, 0x01});
                return Raw(d, {0xE0, 0x31, 0x76});
            },
            S_OK,
            {"SendDiseqcMessage(70 10)", "  70 10: no command from the master (framing 70) -> S_OK",
             "SendDiseqcMessage(E0 10)", "  E0 10: too short for a command -> S_OK",
             "SendDiseqcMessage(E2 14 38 F0 01)",
             "  E2 14 38 F0 01: committed switch, port 0, vertical, low band, to address 14, "
             "1 more byte, reply wanted -> S_OK",
             "SendDiseqcMessage(E0 31 76)", "  E0 31 76: command 76, to address 31 -> S_OK"}},
        CallCase{
            "a message longer than a block",
            [](IDiseqcControl* d, sim::SimDriver&) { return Raw(d, std::vector<BYTE>(200, 0xE0)); },
            E_INVALIDARG,
            {"SendDiseqcMessage(200 bytes, not read)"}},
        CallCase{"drive east in steps",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     return d->PositionerCommand(contract::kPositionerDriveEast, 3, 0);
                 },
                 S_OK,
                 {"PositionerCommand(1, 3, 0)", "  E0 31 68 FD: drive east, 3 steps -> S_OK"}},
        CallCase{"halt, store, limits",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     d->PositionerCommand(contract::kPositionerHalt, 0, 0);
                     d->PositionerCommand(contract::kPositionerStore, 9, 0);
                     return d->PositionerCommand(contract::kPositionerEastLimit, 0, 0);
                 },
                 S_OK,
                 {"PositionerCommand(3, 0, 0)", "  E0 31 60: halt -> S_OK",
                  "PositionerCommand(7, 9, 0)", "  E0 31 6A 09: store position 9 -> S_OK",
                  "PositionerCommand(5, 0, 0)", "  E0 31 66: set east limit -> S_OK"}},
        CallCase{"no such positioner command",
                 [](IDiseqcControl* d, sim::SimDriver&) { return d->PositionerCommand(12, 0, 0); },
                 E_FAIL,
                 {"PositionerCommand(12, 0, 0)"}},
        CallCase{"goto by number",
                 [](IDiseqcControl* d, sim::SimDriver&) { return d->GotoPosition(7); },
                 S_OK,
                 {"GotoPosition(7)", "  E0 31 6B 07: go to stored position 7 -> S_OK"}},
        CallCase{
            "goto by name",
            [](IDiseqcControl* d, sim::SimDriver&) { return d->GotoPositionByName("Astra"); },
            S_OK,
            {"GotoPositionByName(\"Astra\")", "  E0 31 6B 05: go to stored position 5 -> S_OK"}},
        CallCase{"goto of a name not stored, one that would break the line",
                 [](IDiseqcControl* d, sim::SimDriver&) {
                     d->GotoPositionByName("Nowhere");
                     d->GotoPositionByName(nullptr);
                     return d->GotoPositionByName("Two\r\nLines");
                 },
                 E_FAIL,
                 {"GotoPositionByName(\"Nowhere\")", "GotoPositionByName(null)",
                  "GotoPositionByName(\"Two\\x0D\\x0ALines\")"}},
        CallCase{"store by name",
                 [](IDiseqcControl* d, sim::SimDriver&) { return d->StorePosition("Thor"); },
                 S_OK,
                 {"StorePosition(\"Thor\")", "  E0 31 6A 01: store position 1 -> S_OK"}},
        CallCase{"a block the driver refuses",
                 [](IDiseqcControl* d, sim::SimDriver& driver) {
                     driver.RefuseNext(sim::SimDriver::BlockKind::Diseqc, 1, kFault, false);
                     return d->PositionerCommand(contract::kPositionerHalt, 0, 0);
                 },
                 kFault,
                 {"PositionerCommand(3, 0, 0)", "  E0 31 60: halt -> 0x80040201"}},
        CallCase{"a driver without the set",
                 [](IDiseqcControl* d, sim::SimDriver& driver) {
                     driver.SetResult("QuerySupported", E_NOTIMPL);
                     return d->GotoPosition(7);
                 },
                 E_NOTIMPL,
                 {"GotoPosition(7)",
                  "  E0 31 6B 07: go to stored position 7 -> not sent, QuerySupported answered "
                  "E_NOTIMPL (0x80004001)"}}));

// Waits, with DegreesPerSecond=10 from 52.0N 0.0E: satellite 4 at 3.0W
// stands at 3.3 degrees west; the first goto is bounded by MostWaitSeconds.
constexpr char kWaiting[] =
    "[Motor]\r\nLatitude=52.0N\r\nLongitude=0.0E\r\nDegreesPerSecond=10\r\nMostWaitSeconds=1\r\n"
    "[Satellites]\r\n1=0.0E\r\n4=3.0W\r\n[Trace]\r\nFile=1\r\n";

// The waited time and the wait planned, from the wait's line; false for another line.
bool WaitOf(const std::string& text, bool endedEarly, unsigned& waited, unsigned& planned) {
    static const std::regex kWait(R"(  waited (\d+) ms of (\d+) for the dish: (.*))");
    std::smatch parts;
    if (!std::regex_match(text, parts, kWait)) return false;
    waited = static_cast<unsigned>(std::stoul(parts[1]));
    planned = static_cast<unsigned>(std::stoul(parts[2]));
    return parts[3] == (endedEarly
                            ? "a newer tune, a detach or a call that moved the dish ended the wait"
                            : "it should be there");
}

TEST(Trace, ATuneThatWaitsForTheDishSaysHowLongAndHowTheWaitEnded) {
    Rig rig(kWaiting);
    rig.Port(1, 4);
    EXPECT_EQ(rig.Tune(), S_OK);
    const Lines lines = rig.TakeLines();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5),
              (Lines{"Tune", "  value request 1 -> S_OK", ChannelLine(1),
                     "  E0 10 38 F7: committed switch, port 1, horizontal, high band -> S_OK",
                     "  E0 31 6E D0 35: go to angle 3.3 W -> S_OK"}));
    unsigned waited = 0;
    unsigned planned = 0;
    EXPECT_TRUE(WaitOf(lines[5], false, waited, planned)) << lines[5];
    EXPECT_GT(planned, 500u);  // the turn from 0.0E and the settling, within the bound
    EXPECT_LE(planned, 1000u);
    EXPECT_GE(waited + 2, planned);

    // A detach ends the next wait early: the line says so. The tune's own
    // lines are written before it waits.
    rig.Port(1, 1);
    std::thread tuning([&rig] { EXPECT_EQ(rig.Tune(), S_OK); });
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (rig.Log().lines.size() < 10 && GetTickCount64() < deadline) Sleep(5);
    EXPECT_EQ(rig.Plugin()->ReleaseFilterGraph(), E_NOTIMPL);
    tuning.join();
    const Lines more = rig.TakeLines();
    ASSERT_EQ(more.size(), 5u);
    EXPECT_EQ(Lines(more.begin(), more.begin() + 4),
              (Lines{"Tune", "  value request 1 -> S_OK", ChannelLine(1),
                     "  E0 31 6E E0 00: go to angle 0.0 E -> S_OK"}));
    EXPECT_TRUE(WaitOf(more[4], true, waited, planned)) << more[4];
    EXPECT_LT(waited, planned);
}

// At its bound the log becomes the older copy, in place of the one before,
// and the lines that would have gone past it start a new log.
TEST(Trace, AtItsBoundTheLogBecomesTheOlderCopyAndANewOneStarts) {
    const struct {
        const char* what;
        size_t before;  // the log's size before the tune
        bool rolls;
    } cases[] = {
        {"room for the tune's lines", kBound - 20 * 1024, false},
        {"room, near the bound", kBound - 8 * 1024, false},
        {"no room", kBound - 200, true},
        {"at the bound", kBound, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Filler(c.before);
        Rig rig(kTraceOn, {{kLog, before}, {kOlderLog, "older\r\n"}});
        EXPECT_EQ(rig.Tune(), S_OK);
        const std::string log = rig.Data().Read(kLog);
        const std::string older = rig.Data().Read(kOlderLog);
        EXPECT_LE(log.size(), kBound);
        EXPECT_LE(older.size(), kBound);
        const std::string added = c.rolls ? log : log.substr(before.size());
        EXPECT_EQ(c.rolls ? older : log.substr(0, before.size()), before);
        if (!c.rolls) {
            EXPECT_EQ(older, "older\r\n");
        }
        const support::TraceLog lines = support::ReadTraceLog(added);
        EXPECT_EQ(lines.broken, Lines{});
        EXPECT_EQ(
            support::TraceTexts(lines),
            (Lines{"Tune", "  value request 1 -> S_OK", ChannelLine(1),
                   "  E0 10 38 F7: committed switch, port 1, horizontal, high band -> S_OK"}));
    }
}

// Held by another program (a viewer that locks it), or a folder in its
// place, the log takes no line: the calls go on at once with the same blocks
// and answers, and the first line written afterwards says how many lines
// were dropped. (A read-only file is refused as a folder is; under Wine, as
// root, it is written all the same, so the folder stands in for it.)
TEST(Trace, ALogThatCantBeWrittenDropsItsLinesAndTheCallsGoOn) {
    enum class Blocked { Held, Folder };
    for (const Blocked blocked : {Blocked::Held, Blocked::Folder}) {
        SCOPED_TRACE(blocked == Blocked::Held ? "held" : "a folder");
        const std::string before = blocked == Blocked::Held ? Filler(300) : "";
        Rig traced(kTraceOn, {{kLog, before}});
        Rig plain("");
        const std::string path = traced.Data().FilePath(kLog);
        HANDLE held = INVALID_HANDLE_VALUE;
        if (blocked == Blocked::Held) {
            held = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
        } else {
            ASSERT_TRUE(DeleteFileA(path.c_str()));
            ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
        }
        // Each tune changes the port: its call, the value request, the
        // channel and the switch.
        for (const LONG port : {2, 3, 0}) {
            for (Rig* rig : {&traced, &plain}) {
                rig->Port(port);
                const ULONGLONG start = GetTickCount64();
                EXPECT_EQ(rig->Tune(), S_OK);
                EXPECT_LT(GetTickCount64() - start, 1000u) << "the tune waited for the log";
            }
            EXPECT_EQ(traced.TakeOffered(), plain.TakeOffered());
        }
        if (blocked == Blocked::Held) {
            CloseHandle(held);
            EXPECT_EQ(traced.Data().Read(kLog), before);
        } else {
            ASSERT_TRUE(RemoveDirectoryA(path.c_str()));
        }

        EXPECT_EQ(traced.Diseqc()->GotoPosition(7), S_OK);
        const support::TraceLog log = support::ReadTraceLog(traced.Data().Read(kLog));
        EXPECT_EQ(log.broken, Lines{});
        EXPECT_EQ(support::TraceTexts(log, support::ReadTraceLog(before).lines.size()),
                  (Lines{"(12 lines dropped) GotoPosition(7)",
                         "  E0 31 6B 07: go to stored position 7 -> S_OK"}));
    }
}

// The settings file is looked at once a second: the trace follows it.
TEST(Trace, SwitchingItOnOrOffTakesEffectWithinASecond) {
    Rig rig("");
    // Calls until one of them adds lines (on) or none (off); false if that
    // never comes within a few looks at the file.
    const auto becomes = [&rig](bool on) {
        const ULONGLONG deadline = GetTickCount64() + 5000;
        for (;;) {
            EXPECT_EQ(rig.Diseqc()->GotoPosition(7), S_OK);
            if (rig.TakeLines().empty() != on) return true;
            if (GetTickCount64() > deadline) return false;
            Sleep(20);
        }
    };
    EXPECT_EQ(rig.Diseqc()->GotoPosition(7), S_OK);
    rig.WriteSettings(kTraceOn);
    EXPECT_TRUE(becomes(true));
    rig.WriteSettings("[Trace]\r\nFile=0\r\n");
    EXPECT_TRUE(becomes(false));
    // Off, the object lets go of the log: no one else has it open.
    HANDLE alone = CreateFileA(rig.Data().FilePath(kLog).c_str(), GENERIC_READ, 0, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(alone, INVALID_HANDLE_VALUE);
    CloseHandle(alone);
    rig.DeleteLog();
    rig.WriteSettings(kTraceOn);
    EXPECT_TRUE(becomes(true));
}

// A log that the user moves away (or deletes) while the trace is on: the
// lines before stay in the file moved, and within a second a new log starts.
TEST(Trace, ALogMovedAwayWhileTracingStartsAnew) {
    Rig rig;
    EXPECT_EQ(rig.Diseqc()->GotoPosition(7), S_OK);
    ASSERT_TRUE(
        MoveFileA(rig.Data().FilePath(kLog).c_str(), rig.Data().FilePath("kept.log").c_str()));
    const ULONGLONG deadline = GetTickCount64() + 5000;
    size_t calls = 0;
    while (!rig.Data().Exists(kLog) && GetTickCount64() < deadline) {
        EXPECT_EQ(rig.Diseqc()->GotoPosition(6), E_FAIL);  // no such position: its line alone
        ++calls;
        Sleep(20);
    }
    const support::TraceLog kept = support::ReadTraceLog(rig.Data().Read("kept.log"));
    const support::TraceLog log = rig.Log();
    EXPECT_EQ(kept.broken, Lines{});
    EXPECT_EQ(log.broken, Lines{});
    // The lines before, then each call's line in one of the two files.
    const Lines before = {"GotoPosition(7)", "  E0 31 6B 07: go to stored position 7 -> S_OK"};
    const Lines keptTexts = support::TraceTexts(kept);
    ASSERT_GE(keptTexts.size(), before.size());
    EXPECT_EQ(Lines(keptTexts.begin(), keptTexts.begin() + 2), before);
    EXPECT_EQ(Lines(keptTexts.begin() + 2, keptTexts.end()),
              Lines(keptTexts.size() - 2, "GotoPosition(6)"));
    EXPECT_EQ(support::TraceTexts(log), Lines(log.lines.size(), "GotoPosition(6)"));
    EXPECT_EQ(kept.lines.size() - before.size() + log.lines.size(), calls);
    EXPECT_FALSE(log.lines.empty());
}

// Copies of plugin_child.exe (its trace mode) beside this program, with this process's
// environment (so the same data folder), let loose at once once all are
// ready; 0 once all have ended well, else the last failing exit code.
DWORD RunChildren(int count, int calls) {
    const std::string tag = std::to_string(GetCurrentProcessId());
    const std::string readyName = "SatTunerTraceReady-" + tag;
    const std::string startName = "SatTunerTraceStart-" + tag;
    HANDLE ready = CreateSemaphoreA(nullptr, 0, count, readyName.c_str());
    HANDLE start = CreateEventA(nullptr, TRUE, FALSE, startName.c_str());
    std::vector<HANDLE> processes;
    for (int child = 0; child < count; ++child) {
        std::string command = "\"" + sim::ProgramFolder() + "plugin_child.exe\" trace " +
                              std::to_string(calls) + " " + readyName + " " + startName;
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started = {};
        // Wine's process start can fail now and then on a loaded machine.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &started)) {
                CloseHandle(started.hThread);
                processes.push_back(started.hProcess);
                break;
            }
        }
    }
    DWORD worst = processes.size() == static_cast<size_t>(count) ? 0 : 99;
    // Each says it is ready, or ends.
    for (HANDLE process : processes) {
        const HANDLE either[] = {ready, process};
        WaitForMultipleObjects(2, either, FALSE, INFINITE);
    }
    SetEvent(start);
    for (HANDLE process : processes) {
        WaitForSingleObject(process, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        if (code != 0) worst = code;
        CloseHandle(process);
    }
    CloseHandle(start);
    CloseHandle(ready);
    return worst;
}

// Two processes of two objects each, let loose at once, across a roll-over:
// every line is whole, and each object's calls are there in their order,
// each followed by its block, or counted as dropped.
TEST(Trace, ProcessesAndObjectsWritingAtOnceNeverMixTheirLines) {
    constexpr int kCalls = 800;
    support::TestDataFolder data;
    data.Write(kSettingsFile, kTraceOn);
    const std::string before = Filler(kBound - 4096);
    data.Write(kLog, before);
    EXPECT_EQ(RunChildren(2, kCalls), 0u);

    const std::string older = data.Read(kOlderLog);
    const std::string log = data.Read(kLog);
    EXPECT_LE(older.size(), kBound);
    EXPECT_LE(log.size(), kBound);
    ASSERT_EQ(older.substr(0, before.size()), before);
    support::TraceLog lines = support::ReadTraceLog(older.substr(before.size()));
    const support::TraceLog newer = support::ReadTraceLog(log);
    EXPECT_EQ(lines.broken, Lines{});
    EXPECT_EQ(newer.broken, Lines{});
    lines.lines.insert(lines.lines.end(), newer.lines.begin(), newer.lines.end());

    // Per object: "SendDiseqcMessage(E0 31 6E Dh ll)" for call k, then its block.
    static const std::regex kDropped(R"(\((\d+) lines? dropped\) (.*))");
    std::map<std::pair<unsigned long, long>, std::vector<std::string>> byObject;
    std::map<std::pair<unsigned long, long>, unsigned long> droppedBy;
    for (const support::TraceLine& line : lines.lines) {
        std::string text = line.text;
        std::smatch parts;
        if (std::regex_match(text, parts, kDropped)) {
            droppedBy[{line.pid, line.object}] += std::stoul(parts[1]);
            text = parts[2];
        }
        byObject[{line.pid, line.object}].push_back(text);
    }
    ASSERT_EQ(byObject.size(), 4u);
    for (const auto& [object, texts] : byObject) {
        SCOPED_TRACE("pid " + std::to_string(object.first) + " object " +
                     std::to_string(object.second));
        size_t at = 0;
        int call = 0;
        for (; call < kCalls && at < texts.size(); ++call) {
            char bytes[32];
            snprintf(bytes, sizeof bytes, "E0 31 6E D%X %02X", (call >> 8) & 0xF, call & 0xFF);
            if (texts[at] != "SendDiseqcMessage(" + std::string(bytes) + ")") continue;  // dropped
            ASSERT_LT(at + 1, texts.size());
            const std::string block = "  " + std::string(bytes) + ":";
            EXPECT_EQ(texts[at + 1].substr(0, block.size()), block);
            at += 2;
        }
        if (at < texts.size()) {
            EXPECT_EQ(texts[at++], "Release");  // it told its last drops
        }
        EXPECT_EQ(at, texts.size()) << "lines in the wrong order";
        EXPECT_EQ(texts.size() / 2 + droppedBy[object] / 2, static_cast<size_t>(kCalls));
    }
}

}  // namespace
