// SatTunerTool.exe as a user runs it, beside the plug-in and the substitute
// VersionInfo.dll, over the test's own data folder: check's verdict on each
// line of the settings file and on the position file, the edits of the
// named positions as the platform's profile functions and a host's plug-in
// object read them afterwards, its refusals that write nothing, a store of
// another process under way meanwhile, the angles the plug-in sends, and
// the exit codes and usage of a command line it does not take.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "DriverBlock.h"
#include "HostContract.h"
#include "PluginHost.h"
#include "PluginLibrary.h"
#include "PluginOnTuner.h"
#include "SatTunerPlugin.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;

// The program every test here starts, by name alone; the strings below it are likewise names
// relative to the test's data folder.
constexpr char kTool[] = "SatTunerTool.exe";
constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
// References rather than copies: the position and registration file names come from the contract
// the plug-in's host shares, so a change there reaches these tests by itself.
constexpr auto& kPositionFile = contract::kPositionFile;
constexpr auto& kRegistrationFile = contract::kRegistrationFile;
// A complete registration, with both Driver and NetworkType. The cases that expect kDone from
// check need it on disk, because a missing or partial registration by itself makes check exit with
// kIgnored.
constexpr char kRegistered[] =
    "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=SatTunerPlugin.dll\r\nNetworkType=DVB_Satellite\r\n";

// The exit codes the tests expect. 0 means all went well; 1 means something was ignored or an
// argument could not be applied, such as a misspelt key, an unknown position name or a satellite
// below the horizon; 2 means the position file itself is one a store refuses; 64 means the command
// line was not understood. The exit code a run returns is a DWORD, hence the casts where these are
// compared.
constexpr int kDone = 0;
constexpr int kIgnored = 1;
constexpr int kRefusedFile = 2;
constexpr int kUsage = 64;

// Runs the tool to its end and hands back exit code, standard output and standard error. It uses
// EXPECT because googletest's ASSERT macros can only return from a void function; when the program
// does not start, the test goes on and its later checks fail too.
support::ProgramRun Tool(const std::vector<std::string>& arguments) {
    support::ProgramRun run = support::RunProgram(kTool, arguments);
    EXPECT_TRUE(run.started) << kTool << " did not start";
    return run;
}

// Splits at each line feed and drops one carriage return before it. Blank lines stay as empty
// strings, a last line without a line feed still counts, and a closing line feed adds no extra
// line: "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives just "a".
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // For an unended last line the end becomes the text's size, so the step to end + 1 passes
        // the size and the loop stops.
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        // back() on an empty string is undefined, so the emptiness test has to come first; a bare
        // line feed reaches this point as an empty line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The line of the tool's output that starts so ("" when none does).
std::string LineStarting(const std::string& output, const std::string& start) {
    for (const std::string& line : LinesOf(output)) {
        // compare looks at no more than the line's first start.size() characters, and a line
        // shorter than that compares unequal, so no length check is needed. Since "" also stands
        // for no match, callers compare the result against "" to ask whether the line is there at
        // all, and pass a start that is not empty.
        if (line.compare(0, start.size(), start) == 0) return line;
    }
    return std::string();
}

FILETIME LastWriteOf(const std::string& path) {
    // Zeroed first because the call's result is not looked at: for a file that does not exist the
    // function returns a zero time instead of stack contents.
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
    // FILETIME has no comparison operator of its own, so both halves are compared. The match is
    // exact, down to the 100-nanosecond unit.
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Plugins\plugins.ini in the data folder, its folder made first.
void WriteRegistration(const TestDataFolder& data, const char* text) {
    // This shell function also makes missing parent folders, so it works while the data folder
    // itself does not exist yet. A folder that is already there makes it return an error code,
    // which does no harm and is not looked at.
    SHCreateDirectoryExA(nullptr, data.FilePath("Plugins").c_str(), nullptr);
    data.Write(kRegistrationFile, text);
}

// A key of the position file as the platform reads it ("(none)" when absent).
std::string ProfileValue(const TestDataFolder& data, const char* section, const std::string& key) {
    const std::string path = data.FilePath(kPositionFile);
    // With the first three arguments null this call writes nothing; it makes the platform drop its
    // cached copy of the file, so that the read below sees what the tool or the plug-in has just
    // put on disk.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    char value[512] = {};
    // The platform trims blanks around key and value and takes off a pair of quotes around the
    // whole value, so 4="Quoted,4" reads as Quoted,4. That is why the expected values differ from
    // the raw lines. Values of more than 511 characters would be cut to fit the buffer.
    GetPrivateProfileStringA(section, key.c_str(), "(none)", value, sizeof value, path.c_str());
    return value;
}

// ---------------------------------------------------------------------------
// The command line

struct UsageCase {
    const char* what;
    std::vector<std::string> arguments;
    int exitCode;
    const char* error;  // what standard error holds
};

TEST(ToolCommandLine, WhatItDoesNotTakeIsAnsweredWithTheUsageOnStandardError) {
    // Creating this object does not yet make the folder on disk. The last check of the test
    // depends on that: if the folder exists then, the tool made it.
    const TestDataFolder data;
    // The rows go from a wrong shape (no command, unknown names, wrong operand counts, options
    // that clash) to operands of the right count that can't be read. In the last one 190W lies
    // past the 180 degree line, and the same place counted the other way is 360 - 190 = 170E,
    // which is the spelling the message offers.
    const UsageCase cases[] = {
        {"nothing", {}, kUsage, "no command"},
        {"an unknown command", {"frobnicate"}, kUsage, "unknown command frobnicate"},
        {"an unknown option", {"--verbose", "check"}, kUsage, "unknown option --verbose"},
        {"too few operands", {"rename", "Astra"}, kUsage, "rename takes 2 arguments"},
        {"too many operands", {"list", "Astra"}, kUsage, "list takes 0 arguments"},
        {"an option without its folder", {"check", "--data"}, kUsage, "--data needs a folder"},
        {"both folders",
         {"--data", "C:\\", "--host", "C:\\", "check"},
         kUsage,
         "--data and --host"},
        {"a number that is none",
         {"renumber", "Astra", "five"},
         kUsage,
         "\"five\" is no whole number"},
        {"a latitude the settings file would not read",
         {"angle", "52.37 North", "4.9E", "19.2E"},
         kUsage,
         "latitude \"52.37 North\": \"North\" after the number; write 52.37N"},
        {"a satellite beyond 180 west",
         {"angle", "52N", "4.9E", "190W"},
         kUsage,
         "190 W is beyond 180; write it as 170E"},
    };
    for (const UsageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const support::ProgramRun run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode));
        // Standard output has to stay empty, so that a caller who captures it never takes the
        // usage text for an answer.
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
        EXPECT_TRUE(Contains(run.err, "usage: SatTunerTool")) << run.err;
    }
    // None of them made the data folder.
    EXPECT_FALSE(PathFileExistsA(data.Path().c_str()));
}

// Asked for, the usage is an answer and goes to standard output with exit code 0; the test above
// gets the same text on standard error with 64. Each stream is checked to be the one that holds
// it.
TEST(ToolCommandLine, HelpAndVersionAnswerOnStandardOutput) {
    const support::ProgramRun help = Tool({"--help"});
    EXPECT_EQ(help.exitCode, 0u);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(Contains(help.out, "usage: SatTunerTool")) << help.out;
    EXPECT_TRUE(Contains(help.out, "renumber NAME N")) << help.out;

    const support::ProgramRun version = Tool({"--version"});
    EXPECT_EQ(version.exitCode, 0u);
    EXPECT_EQ(version.err, "");
    // The whole output is compared, line end included. The platform word comes from the pointer
    // size of the test program itself, so the tool has to be built for the same architecture as
    // the tests.
    EXPECT_EQ(version.out, std::string("SatTunerTool ") + SATTUNER_VERSION_STRING + " (" +
                               (sizeof(void*) == 8 ? "x64" : "x86") + ")\r\n");
}

// ---------------------------------------------------------------------------
// check: the settings file

struct SettingCase {
    const char* what;
    const char* file;  // the settings file; the line looked at is line 2
    // Looked for as a part of the output line. The degree sign row leaves out the echoed setting
    // and starts at the colon, so it pins what the value was read as and not how the tool prints
    // the UTF-8 bytes back.
    const char* verdict;
    int exitCode;
};

// The verdict on line 2 of each file, as check prints it, and check's exit
// code; the host has registered the plug-in and there is no position file.
TEST(ToolCheck, EachSettingsLineWithWhatThePluginMakesOfIt) {
    // The used rows pin the lenient spellings, each with the value read from it: 52,37 with a
    // decimal comma is 52.37 N, and 359.2E goes past 180 and comes out as 360 - 359.2 = 0.8 W. The
    // ignored rows pin both the reason and the hint, for instance the nearest known key for a
    // misspelt one.
    const SettingCase cases[] = {
        {"a space before the hemisphere", "[Motor]\r\nLatitude=52.37 N\r\n",
         "used    Latitude=52.37 N: latitude 52.37 N", kDone},
        {"a decimal comma", "[Motor]\r\nLatitude=52,37\r\n",
         "used    Latitude=52,37: latitude 52.37 N", kDone},
        {"a degree sign in UTF-8", "[Motor]\r\nLatitude=52.37\xC2\xB0N\r\n", ": latitude 52.37 N",
         kDone},
        {"a western longitude with a space", "[Motor]\r\nLongitude=4.9 W\r\n",
         "used    Longitude=4.9 W: longitude 4.9 W", kDone},
        {"a comment after the value", "[Motor]\r\nDegreesPerSecond=1.8 ; deg/s\r\n",
         "used    DegreesPerSecond=1.8 ; deg/s: the dish turns 1.8 degrees a second", kDone},
        {"a switch written as a word", "[Motor]\r\nUsals=no\r\n",
         "used    Usals=no: gotos go out as stored positions", kDone},
        {"an orbital position beyond 180E", "[Satellites]\r\n1=359.2E\r\n",
         "used    1=359.2E: position 1: satellite at 0.8 W", kDone},
        {"repeats", "[DiSEqC]\r\nSwitchRepeats=2\r\n",
         "used    SwitchRepeats=2: 2 repeats of each switch message", kDone},
        {"a hemisphere as a word", "[Motor]\r\nLatitude=52.37 North\r\n",
         "ignored Latitude=52.37 North: no latitude: \"North\" after the number; write 52.37N",
         kIgnored},
        {"a typo'd key", "[Motor]\r\nLattitude=52.37N\r\n",
         "ignored Lattitude=52.37N: \"Lattitude\" is not a key of [Motor]; did you mean "
         "Latitude?",
         kIgnored},
        {"a key of an unknown section", "[Sky]\r\nLatitude=52.37N\r\n",
         "ignored Latitude=52.37N: in [Sky], which the plug-in does not read", kIgnored},
        {"an unknown section", "; mine\r\n[Sky]\r\n",
         "ignored [Sky]: the plug-in reads no section [Sky]", kIgnored},
        {"a satellite beyond 180 west", "[Satellites]\r\n2=190W\r\n",
         "ignored 2=190W: no satellite for position 2: 190 W is beyond 180; write it as 170E",
         kIgnored},
        {"a key written twice", "[DiSEqC]\r\nPauseMs=20\r\nPauseMs=30\r\n",
         "used    PauseMs=20: pause 20 ms", kIgnored},
        {"a switch in the cable as a word", "[Switch]\r\nUncommitted=yes\r\n",
         "used    Uncommitted=yes: an uncommitted switch stands in the cable", kDone},
        {"an order the plug-in can't read", "[Switch]\r\nOrder=nearest\r\n",
         "ignored Order=nearest: the order stays UncommittedFirst: \"nearest\" names no order; "
         "write UncommittedFirst or CommittedFirst",
         kIgnored},
        {"the trace as a word", "[Trace]\r\nFile=on\r\n",
         "used    File=on: the plug-in writes SatTunerPlugin.log", kDone},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDataFolder data;
        data.Write(kSettingsFile, c.file);
        // Without the registration check would exit with kIgnored for that reason alone, and the
        // kDone rows would fail whatever their setting says.
        WriteRegistration(data, kRegistered);
        const support::ProgramRun run = Tool({"check"});
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode)) << run.out << run.err;
        EXPECT_EQ(run.err, "");
        const std::string line = LineStarting(run.out, "   2 ");
        EXPECT_TRUE(Contains(line, c.verdict)) << run.out;
        // Nothing written: the tool only reads for check.
        EXPECT_EQ(data.Read(kSettingsFile), c.file);
    }
}

// What follows from the settings: the site, each satellite's angle, goto
// and elevation or its horizon, the longest wait, repeats, pauses, switch.
TEST(ToolCheck, WhatFollowsFromTheSettings) {
    const TestDataFolder data;
    // Round numbers that let the lines below be worked out by hand. Satellite 1 is within reach of
    // the site; satellite 2 is 105.5 - 4.9 = 100.6 degrees of longitude away, more than a quarter
    // of the globe, so it can't be above the horizon.
    data.Write(kSettingsFile,
               "[Motor]\r\nLatitude=52.37N\r\nLongitude=4.9E\r\nDegreesPerSecond=2\r\n"
               "[Satellites]\r\n1=19.2E\r\n2=105.5E\r\n[DiSEqC]\r\nSwitchRepeats=2\r\n"
               "PauseMs=40\r\n");
    WriteRegistration(data, kRegistered);
    const support::ProgramRun run = Tool({"check"});
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kDone)) << run.out;
    // Each string is matched as the start of a line, so text after it is left open. The wait is
    // 15.74 degrees at 2 a second, 7.87 s, plus 0.5 s to settle: 8.37, shown as 8.4. Two repeats
    // make three sendings of the switch message. The goto's last byte holds the angle in
    // sixteenths of a degree: 15.74 x 16 = 251.84, rounded to 252, which is FC.
    for (const char* expected : {
             "  site: 52.37 N, 4.9 E",
             "  position 1: satellite 19.2 E: motor angle 15.74 E, goto E0 31 6E E0 FC, "
             "elevation 28.6 degrees",
             "  position 2: satellite 105.5 E: below the horizon: a goto of it is refused",
             "  gotos of these positions: as their angles; of any other: as stored",
             "  longest wait: 8.4 s, for position 1: a turn of 15.74 degrees at 2 degrees a "
             "second and 0.5 s to settle (at most 45 s)",
             "  switch message: 3 times: once, then 2 repeats framed E1",
             "  goto of a motor position: once",
             "  pauses: 40 ms before each repeat",
             "  switches: a committed switch (DiSEqC 1.0)",
             "    LNB index 0, 1, 2, 3: committed port 0, 1, 2, 3",
             "  trace: off",
         }) {
        EXPECT_NE(LineStarting(run.out, expected), "") << expected << "\nin:\n" << run.out;
    }
}

// The switches in the cable and where each LNB index leads through them.
TEST(ToolCheck, TheSwitchLayoutAndWhatEachIndexSelects) {
    // One settings file and the lines it must bring about. The first row gives no Order and so
    // pins the default, the uncommitted switch first; the second turns the order round, and its
    // two messages swap places; the third takes the committed switch away, which leaves a single
    // message.
    const struct {
        const char* settings;
        std::vector<const char*> expected;
    } rows[] = {
        {"[Switch]\r\nUncommitted=1\r\n",
         {"  switches: an uncommitted switch (DiSEqC 1.1) and a committed one, the uncommitted "
          "one nearer the card",
          "      LNB index 4: input 1, port 0: E0 10 39 F1, then E0 10 38 F0",
          "      LNB index 63: input 15, port 3: E0 10 39 FF, then E0 10 38 FC",
          "    any other LNB index names no input: E0 10 39 F0, then E0 10 38 F0"}},
        {"[Switch]\r\nUncommitted=yes\r\nOrder=CommittedFirst\r\n",
         {"      LNB index 1: input 0, port 1: E0 10 38 F4, then E0 10 39 F0"}},
        {"[Switch]\r\nUncommitted=1\r\nCommitted=0\r\n",
         {"  switches: an uncommitted switch (DiSEqC 1.1) alone",
          "    any other LNB index names no input: E0 10 39 F0"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        const TestDataFolder data;
        data.Write(kSettingsFile, row.settings);
        WriteRegistration(data, kRegistered);
        const support::ProgramRun run = Tool({"check"});
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(kDone)) << run.out;
        for (const char* expected : row.expected) {
            // The whole output goes into the failure text, because a line that is not found gives
            // no hint of what was printed in its place.
            EXPECT_NE(LineStarting(run.out, expected), "") << expected << "\nin:\n" << run.out;
        }
    }
}

// With the trace on, check says how many lines the log could not take.
TEST(ToolCheck, SaysHowManyTraceLinesWereDropped) {
    const TestDataFolder data;
    data.Write(kSettingsFile, "[Trace]\r\nFile=1\r\n");
    WriteRegistration(data, kRegistered);
    // A run before any log is written by hand, to show that the trace line is there with the
    // setting alone. The second run then looks at the same line for the count added at its end.
    EXPECT_NE(LineStarting(Tool({"check"}).out, "  trace: on: the plug-in writes "), "");
    // The start of a trace line, followed below by a mark that gives the lines lost. The older log
    // holds 2 and the current one 3, so the expected 5 shows that check adds the numbers inside
    // the marks over both files; counting marked lines would give 2.
    const std::string p = "2027-01-04 10:00:00.000 pid 7 object 1 ";
    data.Write("SatTunerPlugin.log.1", p + "(2 lines dropped) Tune\r\n");
    data.Write("SatTunerPlugin.log", p + "(3 lines dropped) SetSwitch(3, 1)\r\n");
    const support::ProgramRun run = Tool({"check"});
    EXPECT_TRUE(Contains(LineStarting(run.out, "  trace: on: the plug-in writes "),
                         "; 5 trace lines dropped"))
        << run.out;
}

// A missing settings file and a missing position file are both normal, so the exit code stays
// kDone. The registration is still written, as its absence would count against the result.
TEST(ToolCheck, NoSettingsFileIsTheDefaults) {
    const TestDataFolder data;
    WriteRegistration(data, kRegistered);
    const support::ProgramRun run = Tool({"check"});
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kDone)) << run.out;
    EXPECT_NE(LineStarting(run.out, "SatTunerPlugin.ini: none"), "") << run.out;
    EXPECT_NE(LineStarting(run.out, "  switch message: once"), "") << run.out;
    EXPECT_NE(LineStarting(run.out, "  site: none"), "") << run.out;
    EXPECT_NE(LineStarting(run.out, "MotorPosition.ini: none"), "") << run.out;
}

// ---------------------------------------------------------------------------
// check: the data folder and the registration

TEST(ToolCheck, FindsTheDataFolderAsThePluginDoesAndMakesNone) {
    const TestDataFolder data;
    // The program folder's name ends in a separator, which is cut off here because the tool prints
    // the folder without one and the expected lines add their own.
    const std::string bin = sim::ProgramFolder().substr(0, sim::ProgramFolder().size() - 1);
    // The three ways to the data folder: the library beside the tool, the library in a host's
    // folder, and the path itself. All three must name the same folder, and the first line must
    // say which way was taken. The rows also put an option before the command and after it, so
    // both orders are accepted.
    struct FolderCase {
        const char* what;
        std::vector<std::string> arguments;
        std::string firstLine;
    } cases[] = {
        {"beside the tool",
         {"check"},
         "data folder: " + data.Path() + " (the sub-folder \"" + data.Subfolder() + "\" that " +
             bin + "\\VersionInfo.dll (beside the tool) names)"},
        {"a host's folder",
         {"--host", bin + "\\stdcall", "check"},
         "data folder: " + data.Path() + " (the sub-folder \"" + data.Subfolder() + "\" that " +
             bin + "\\stdcall\\VersionInfo.dll names)"},
        {"given",
         {"check", "--data", data.Path()},
         "data folder: " + data.Path() + " (given with --data)"},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const support::ProgramRun run = Tool(c.arguments);
        // The two lines are indexed below, so there have to be at least two. ASSERT leaves the
        // whole test here, not just this round of the loop.
        ASSERT_GE(LinesOf(run.out).size(), 2u) << run.err;
        EXPECT_EQ(LinesOf(run.out)[0], c.firstLine);
        EXPECT_EQ(LinesOf(run.out)[1],
                  "  no such folder yet: a host makes it when it creates or registers the "
                  "plug-in");
        // Nothing in this test writes to the data folder, so if it exists now, check has made it.
        // The exit code is not compared, since no registration was written for these runs.
        EXPECT_FALSE(PathFileExistsA(data.Path().c_str()));
    }
}

// A host without VersionInfo.dll has its files in the base folder itself,
// which every program shares: check only reads there.
TEST(ToolCommonData, AHostWithoutTheLibraryHasTheBaseFolderItself) {
    const TestDataFolder data;
    // The test's data folder is given as the host's folder because it does not exist and so surely
    // holds no VersionInfo.dll. Only the first line is compared: what follows depends on what
    // other programs keep in the shared base folder, and so does the exit code.
    const support::ProgramRun run = Tool({"--host", data.Path(), "check"});
    ASSERT_FALSE(LinesOf(run.out).empty()) << run.err;
    EXPECT_EQ(LinesOf(run.out).front(), "data folder: " + support::CommonAppData() +
                                            " (no VersionInfo.dll in " + data.Path() +
                                            ", so no sub-folder)");
    EXPECT_FALSE(PathFileExistsA(data.Path().c_str()));
}

TEST(ToolCheck, TheRegistrationAsTheHostReadsIt) {
    // Registrations that fall short in different ways: no file, a file with only another plug-in's
    // section, and the right section without NetworkType. Each one makes check exit with kIgnored.
    struct RegistrationCase {
        const char* what;
        const char* file;  // nullptr: none
        const char* says;
        int exitCode;
    } cases[] = {
        {"none", nullptr, "Plugins\\plugins.ini: none: the host has not registered the plug-in",
         kIgnored},
        {"another plug-in's", "[Other Tuner]\r\nDriver=Other.dll\r\n",
         "Plugins\\plugins.ini: the plug-in is not registered: no Driver in [KRVCard DVBS BDA "
         "Tuner/Demod]",
         kIgnored},
        {"in part", "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=SatTunerPlugin.dll\r\n",
         "Plugins\\plugins.ini: registered in part, for SatTunerPlugin.dll", kIgnored},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDataFolder data;
        if (c.file) WriteRegistration(data, c.file);
        const support::ProgramRun run = Tool({"check"});
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode)) << run.out;
        EXPECT_NE(LineStarting(run.out, c.says), "") << run.out;
    }
    // As the plug-in's own registration writes it.
    const TestDataFolder data;
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    // The file comes from the plug-in here and not from kRegistered, so the test fails if what the
    // plug-in writes and what the tool calls complete drift apart.
    ASSERT_EQ(plugin->RegisterPlugin(), S_OK);
    const support::ProgramRun run = Tool({"check"});
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kDone)) << run.out;
    EXPECT_NE(LineStarting(run.out,
                           "Plugins\\plugins.ini: registered, for SatTunerPlugin.dll: "
                           "Driver=SatTunerPlugin.dll, NetworkType=DVB_Satellite"),
              "")
        << run.out;
}

// ---------------------------------------------------------------------------
// check: the position file

TEST(ToolCheck, EachPositionWithWhatAGotoAndALookupMakeOfIt) {
    const TestDataFolder data;
    WriteRegistration(data, kRegistered);
    data.Write(kPositionFile,
               "[Position]\r\n0=5\r\n1=Astra 19.2E,1\r\n2=Hot Bird\r\n3=Thor,0\r\n"
               "4=astra 19.2e,4\r\n5=Eutelsat,300\r\n5=Again,6\r\n7=Above,7\r\nName=x\r\n");
    const support::ProgramRun run = Tool({"check"});
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kIgnored)) << run.out;
    // Key 0 counts 5, so entries 1 to 5 are read and the next new name goes to key 6. That key is
    // free; the stray key 7 above the count does not stand in the way, and a store still takes the
    // file.
    for (const char* expected : {
             "MotorPosition.ini: 5 positions (key 0 counts 5)",
             "  entry 1: Astra 19.2E, number 1",
             "  entry 2: Hot Bird, number 0: a goto refuses it (no number after its name)",
             "  entry 3: Thor, number 0: a goto refuses it (the positioner stores numbers 1 to "
             "255 only)",
             "  entry 4: astra 19.2e, number 4: the name of entry 1, which the lookups and gotos "
             "take",
             "  entry 5: Eutelsat, number 300: a goto refuses it",
             "  line 8: key 5: written again: the first line of the key counts",
             "  line 9: key 7: above the count 5: the plug-in does not read it",
             "  line 10: key Name: no entry number: the plug-in does not read it",
             "  a store takes it: a new name goes in as entry 6",
         }) {
        EXPECT_NE(LineStarting(run.out, expected), "") << expected << "\nin:\n" << run.out;
    }
}

// check says that a store refuses a file exactly when the plug-in's store
// does, and why.
TEST(ToolCheck, AFileAStoreRefusesAsTheStoreDecides) {
    // The length is given because the text is full of zero bytes, and a string built from the
    // literal alone would end at the first one. Two bytes of mark, ten characters and a line end
    // at two bytes each make 2 + 20 + 4 = 26.
    const std::string utf16 = std::string("\xFF\xFE[\0P\0o\0s\0i\0t\0i\0o\0n\0]\0\r\0\n\0", 26);
    struct RefusalCase {
        const char* what;
        std::string file;
        const char* why;  // "" where the store's decision alone is compared
        // Set for the one row whose content is fine and whose file attribute is the obstacle; the
        // other rows leave it out and get false.
        bool readOnly = false;
    } cases[] = {
        {"a whole file", "[Position]\r\n0=1\r\n1=Astra,1\r\n", ""},
        {"UTF-16", utf16, "it is Unicode (UTF-16) text; save it as ANSI"},
        {"UTF-16 without its mark", utf16.substr(2), "it is Unicode (UTF-16) text"},
        {"the UTF-8 mark", "\xEF\xBB\xBF[Position]\r\n0=1\r\n1=Astra,1\r\n",
         "it starts with the UTF-8 mark; save it as ANSI"},
        {"a read-only file", "[Position]\r\n0=1\r\n1=Astra,1\r\n", "it is read-only", true},
        {"a count that is no whole number", "[Position]\r\n0=three\r\n1=Astra,1\r\n",
         "key 0, the count, is no whole number"},
        {"a count above what is read", "[Position]\r\n0=20000\r\n1=Astra,1\r\n",
         "key 0 counts 20000, more than the 10000 entries the plug-in reads"},
        {"a count below the keys", "[Position]\r\n0=1\r\n1=Astra,1\r\n2=Thor,2\r\n",
         "key 2, the next entry's, already holds a line"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDataFolder data;
        WriteRegistration(data, kRegistered);
        data.Write(kPositionFile, c.file);
        const std::string path = data.FilePath(kPositionFile);
        // Set after the content is written, since a read-only file can't be opened for writing.
        if (c.readOnly) SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
        // The tool looks before the plug-in's store runs, so its verdict is on the file as written
        // above, whatever the store then does to it.
        const support::ProgramRun run = Tool({"check"});
        const bool toolRefuses = !LineStarting(run.out, "  a store refuses the file").empty();
        // Exit code and text have to agree: 2 exactly when the refusal line is printed. The whole
        // file in the first row guards the other direction, that a good file is not refused.
        EXPECT_EQ(run.exitCode == static_cast<DWORD>(kRefusedFile), toolRefuses) << run.out;
        if (c.why[0] != '\0') {
            EXPECT_TRUE(Contains(LineStarting(run.out, "  a store refuses the file"), c.why))
                << run.out;
        }
        // The plug-in's own store, on an object without a tuner: a file it
        // refuses is refused before the positioner would be told.
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        const HRESULT stored = support::DiseqcOf(plugin.Get())->StorePosition("New");
        // Only these three codes mean that the file was turned down. Any other result, a failure
        // for want of a tuner included, counts as the file being accepted, because the file is
        // judged before the tuner is needed.
        const bool storeRefuses = stored == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ||
                                  stored == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) ||
                                  stored == HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
        EXPECT_EQ(toolRefuses, storeRefuses) << std::hex << stored << "\n" << run.out;
        // A read-only file can't be deleted, so the attribute is taken off before the data
        // folder's object goes out of scope at the end of the round. The loop has no ASSERT that
        // could skip this line.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// ---------------------------------------------------------------------------
// list, rename, delete, renumber

// Entries in the forms a hand or another code page leaves them, around the
// lines the edits change.
constexpr char kHandEdited[] =
    "; my positions\r\n"
    "[Position]\r\n"
    "0=4\r\n"
    "1=Astra 19.2E,1\r\n"
    "; the next one is odd\r\n"
    " 2 = Hot Bird 13E ,2\r\n"
    "3=Caf\xE9 0.8W,3\r\n"
    "4=\"Quoted,4\"\r\n"
    "[Other]\r\n"
    "3=kept\r\n";

// One edit, judged in two ways: by the raw bytes, which show that nothing but the intended lines
// changed, and by the platform's reading of the keys, which shows that the result still means the
// right thing.
struct EditCase {
    const char* what;
    std::vector<std::string> arguments;
    const char* said;                  // the answer on standard output
    std::string file;                  // the file afterwards, byte for byte
    std::vector<const char*> profile;  // keys 0 to 5 as GetPrivateProfileStringA reads them
};

TEST(ToolEdits, TheFileAfterwardsAsTheProfileFunctionsReadIt) {
    const std::string hand = kHandEdited;
    // Builds the expected file by swapping one line's text. The text to be replaced must occur in
    // the hand-edited file: otherwise find returns npos and replace throws, which fails the test
    // instead of letting a wrong expectation through.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string file = hand;
        file.replace(file.find(from), from.size(), to);
        return file;
    };
    // Names match without regard to case, and the answer repeats them as typed. A renumber writes
    // its line anew, so the blanks around key 2 go; a delete changes only the key of each later
    // line, so the same line becomes " 1 = Hot Bird 13E ,2" with its blanks. Deleting entry 1
    // takes the count from 4 to 3 and moves keys 2, 3 and 4 down by one, while the stored numbers
    // stay, since the positioner knows the dish positions by them.
    const EditCase cases[] = {
        {"rename",
         {"rename", "ASTRA 19.2e", "Astra 1"},
         "renamed \"ASTRA 19.2e\" to \"Astra 1\"",
         replaced("1=Astra 19.2E,1", "1=Astra 1,1"),
         {"4", "Astra 1,1", "Hot Bird 13E ,2", "Caf\xE9 0.8W,3", "Quoted,4", "(none)"}},
        {"rename, the case only",
         {"rename", "astra 19.2e", "ASTRA 19.2E"},
         "renamed \"astra 19.2e\" to \"ASTRA 19.2E\"",
         replaced("1=Astra 19.2E,1", "1=ASTRA 19.2E,1"),
         {"4", "ASTRA 19.2E,1", "Hot Bird 13E ,2", "Caf\xE9 0.8W,3", "Quoted,4", "(none)"}},
        {"renumber",
         {"renumber", "Hot Bird 13E ", "12"},
         "\"Hot Bird 13E \" now leads to number 12",
         replaced(" 2 = Hot Bird 13E ,2", "2=Hot Bird 13E ,12"),
         {"4", "Astra 19.2E,1", "Hot Bird 13E ,12", "Caf\xE9 0.8W,3", "Quoted,4", "(none)"}},
        {"delete the first",
         {"delete", "Astra 19.2E"},
         "deleted \"Astra 19.2E\"",
         "; my positions\r\n[Position]\r\n0=3\r\n; the next one is odd\r\n"
         " 1 = Hot Bird 13E ,2\r\n2=Caf\xE9 0.8W,3\r\n3=\"Quoted,4\"\r\n[Other]\r\n3=kept\r\n",
         {"3", "Hot Bird 13E ,2", "Caf\xE9 0.8W,3", "Quoted,4", "(none)", "(none)"}},
        {"delete one in the middle",
         {"delete", "Caf\xE9 0.8W"},
         "deleted \"Caf\xE9 0.8W\"",
         "; my positions\r\n[Position]\r\n0=3\r\n1=Astra 19.2E,1\r\n; the next one is odd\r\n"
         " 2 = Hot Bird 13E ,2\r\n3=\"Quoted,4\"\r\n[Other]\r\n3=kept\r\n",
         {"3", "Astra 19.2E,1", "Hot Bird 13E ,2", "Quoted,4", "(none)", "(none)"}},
        {"delete the last",
         {"delete", "quoted"},
         "deleted \"quoted\"",
         "; my positions\r\n[Position]\r\n0=3\r\n1=Astra 19.2E,1\r\n; the next one is odd\r\n"
         " 2 = Hot Bird 13E ,2\r\n3=Caf\xE9 0.8W,3\r\n[Other]\r\n3=kept\r\n",
         {"3", "Astra 19.2E,1", "Hot Bird 13E ,2", "Caf\xE9 0.8W,3", "(none)", "(none)"}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDataFolder data;
        data.Write(kPositionFile, hand);
        const support::ProgramRun run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(kDone)) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, std::string(c.said) + "\r\n");
        EXPECT_EQ(data.Read(kPositionFile), c.file);
        // Keys 0 to 5 reach past the last entry, so a line left behind under its old key after a
        // delete would show up where "(none)" is expected.
        for (size_t key = 0; key < c.profile.size(); ++key) {
            EXPECT_EQ(ProfileValue(data, "Position", std::to_string(key)), c.profile[key])
                << "key " << key;
        }
        EXPECT_EQ(ProfileValue(data, "Other", "3"), "kept");
        // The lock and the new copy exist only while an edit is at work. One left over would mean
        // that the edit did not finish its cleaning up.
        EXPECT_FALSE(data.Exists("MotorPosition.ini.lock"));
        EXPECT_FALSE(data.Exists("MotorPosition.ini.new"));
    }
}

TEST(ToolEdits, ListGivesThePositionsAsTheStoreReadsThem) {
    const TestDataFolder data;
    // Listing without a position file succeeds and prints nothing, whereas an edit in the same
    // state is refused with kIgnored, as no position can match its name.
    const support::ProgramRun none = Tool({"list"});
    EXPECT_EQ(none.exitCode, 0u);
    EXPECT_EQ(none.out, "");
    data.Write(kPositionFile, kHandEdited);
    const support::ProgramRun run = Tool({"list"});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.err, "");
    // Entry number, two blanks, then the name as stored. The blank at the end of "Hot Bird 13E "
    // is kept because it is part of the name that delete and renumber must be given; the E9 byte
    // comes out as it stands in the file.
    EXPECT_EQ(run.out,
              "  1  Astra 19.2E\r\n  2  Hot Bird 13E \r\n  3  Caf\xE9 0.8W\r\n  4  Quoted\r\n");
}

// One edit that must be turned down. A null file means that none exists beforehand; exitCode tells
// arguments that don't fit (kIgnored) from a file that can't be edited (kRefusedFile).
struct RefusalCase {
    const char* what;
    const char* file;
    std::vector<std::string> arguments;
    int exitCode;
    const char* error;
};

TEST(ToolEdits, RefusalsWriteNothing) {
    // A name must read back as given: a comma would end it early, and a leading blank would be
    // trimmed. QUOTED clashes with Quoted because case does not count. Number 9 is taken by a line
    // above the count, which the plug-in does not read as an entry but which still reserves its
    // number. In the last row, deleting the first key 1 would bring the hidden 1=Hidden,5 to life,
    // so the whole file is refused.
    const RefusalCase cases[] = {
        {"no file", nullptr, {"rename", "Astra", "Thor"}, kIgnored, "there are no named positions"},
        {"no such name", kHandEdited, {"delete", "Thor"}, kIgnored, "no position named \"Thor\""},
        {"a name with a comma",
         kHandEdited,
         {"rename", "Astra 19.2E", "Astra,1"},
         kIgnored,
         "could not give the name \"Astra,1\" back"},
        {"a name that starts with a blank",
         kHandEdited,
         {"rename", "Astra 19.2E", " Astra"},
         kIgnored,
         "could not give the name"},
        {"a name another position has",
         kHandEdited,
         {"rename", "Astra 19.2E", "QUOTED"},
         kIgnored,
         "the name \"QUOTED\" is another position's"},
        {"number 0",
         kHandEdited,
         {"renumber", "Astra 19.2E", "0"},
         kIgnored,
         "numbers 1 to 255 only, not 0"},
        {"number 256",
         kHandEdited,
         {"renumber", "Astra 19.2E", "256"},
         kIgnored,
         "numbers 1 to 255 only, not 256"},
        {"a number taken",
         kHandEdited,
         {"renumber", "Astra 19.2E", "3"},
         kIgnored,
         "number 3 is another position's"},
        {"a number an entry line names",
         "[Position]\r\n0=1\r\n1=Astra,1\r\n2=Hidden,9\r\n",
         {"renumber", "Astra", "9"},
         kIgnored,
         "number 9 is another position's"},
        {"a count that is no whole number",
         "[Position]\r\n0=two\r\n1=Astra,1\r\n",
         {"rename", "Astra", "Thor"},
         kRefusedFile,
         "the plug-in's store refuses"},
        {"a count above what is read",
         "[Position]\r\n0=20000\r\n1=Astra,1\r\n",
         {"delete", "Astra"},
         kRefusedFile,
         "the plug-in's store refuses"},
        {"the deleted key written twice",
         "[Position]\r\n0=2\r\n1=Astra,1\r\n1=Hidden,5\r\n2=Thor,2\r\n",
         {"delete", "Astra"},
         kRefusedFile,
         "the plug-in's store refuses"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TestDataFolder data;
        if (c.file) data.Write(kPositionFile, c.file);
        const std::string path = data.FilePath(kPositionFile);
        // Taken before the run, to catch a rewrite with the very same bytes, which comparing
        // contents would miss. With no file it is the zero time and is not used.
        const FILETIME before = LastWriteOf(path);
        const support::ProgramRun run = Tool(c.arguments);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode)) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(Contains(run.err, c.error)) << run.err;
        // These command lines are well formed, so the usage text would only hide the real reason.
        // This sets the refusals apart from those that exit with 64.
        EXPECT_FALSE(Contains(run.err, "usage:")) << run.err;
        // Where there was no file there must still be none: a refused edit does not leave an empty
        // one behind.
        EXPECT_EQ(data.Exists(kPositionFile), c.file != nullptr);
        if (c.file) {
            EXPECT_EQ(data.Read(kPositionFile), c.file);
            EXPECT_TRUE(SameTime(LastWriteOf(path), before));
        }
        EXPECT_FALSE(data.Exists("MotorPosition.ini.lock"));
        EXPECT_FALSE(data.Exists("MotorPosition.ini.new"));
    }
}

// The same refusals as the plug-in's store: an edit refuses each file that
// a store refuses as a whole (a new name's key already taken is the new
// name's refusal alone), and takes each file that a store takes.
TEST(ToolEdits, AFileTheStoreRefusesTheEditsRefuse) {
    // The literal is split before "0" and "1" because a digit straight after \0 would be read as
    // part of the octal escape. Escapes are resolved before neighbouring literals are joined, so
    // the split keeps the zero byte and the digit apart.
    const std::string utf16 = std::string(
        "\xFF\xFE[\0P\0o\0s\0i\0t\0i\0o\0n\0]\0\r\0\n\0"
        "0\0=\0"
        "1\0\r\0\n\0",
        34);
    for (const std::string& file : {std::string("[Position]\r\n0=1\r\n1=Astra,1\r\n"), utf16,
                                    std::string("\xEF\xBB\xBF[Position]\r\n0=1\r\n1=Astra,1\r\n"),
                                    std::string("[Position]\r\n0=x\r\n1=Astra,1\r\n")}) {
        SCOPED_TRACE(file);
        const TestDataFolder data;
        data.Write(kPositionFile, file);
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        // Here the store goes first. If it takes the file, Astra is still in it afterwards, so the
        // rename that follows finds its name either way.
        const HRESULT stored = support::DiseqcOf(plugin.Get())->StorePosition("New");
        // One code is enough here, unlike in the check test, since none of these files is
        // read-only or given a count above the limit.
        const bool storeRefuses = stored == HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
        const support::ProgramRun run = Tool({"rename", "Astra", "Thor 0.8W"});
        EXPECT_EQ(run.exitCode == static_cast<DWORD>(kRefusedFile), storeRefuses) << run.err;
        if (storeRefuses) {
            // Both the store and the edit have tried by now, so this shows that neither of them
            // changed a file it refused.
            EXPECT_EQ(data.Read(kPositionFile), file);
        }
    }
}

// A host's plug-in object sees each edit at its next position operation,
// as it sees another host's store.
TEST(ToolEdits, AHostsObjectSeesTheChange) {
    support::PluginOnTuner rig(support::DataFiles{{kPositionFile, kHandEdited}});
    ComPtr<IDiseqcControl> store = support::DiseqcOf(rig.Plugin());
    // This first reading is needed: it makes the object take in the file as it was, so that the
    // later answers show it noticing the change. Otherwise its first look could simply come after
    // the edits.
    ASSERT_EQ(support::PositionNames(store.Get()).size(), 4u);

    ASSERT_EQ(Tool({"rename", "Astra 19.2E", "Astra 1"}).exitCode, 0u);
    LONG number = 0;
    EXPECT_EQ(store->FindPosition("Astra 1", &number), S_OK);
    EXPECT_EQ(number, 1);
    // The old name must be gone as well; an object that merely added the new one to what it had
    // read before would still find it.
    EXPECT_EQ(store->FindPosition("Astra 19.2E", &number), E_FAIL);

    ASSERT_EQ(Tool({"renumber", "Astra 1", "40"}).exitCode, 0u);
    EXPECT_EQ(store->FindPosition("Astra 1", &number), S_OK);
    EXPECT_EQ(number, 40);

    // The trailing blank is part of the name. The three entries left move up to keys 1 to 3, in
    // their old order.
    ASSERT_EQ(Tool({"delete", "Hot Bird 13E "}).exitCode, 0u);
    EXPECT_EQ(support::PositionNames(store.Get()),
              (std::vector<std::string>{"Astra 1", "Caf\xE9 0.8W", "Quoted"}));
    // And the object's own store goes on from the file as the tool left it:
    // the next key, the lowest number that no entry has.
    EXPECT_EQ(store->StorePosition("New"), S_OK);
    EXPECT_EQ(ProfileValue(rig.Data(), "Position", "0"), "4");
    EXPECT_EQ(ProfileValue(rig.Data(), "Position", "4"), "New,1");
    EXPECT_EQ(ProfileValue(rig.Data(), "Position", "3"), "Quoted,4");
}

// A second host stores names all the while the tool edits: both take the
// file's lock, so no store and no edit is lost.
TEST(ToolEdits, AStoreOfAnotherProcessMeanwhileLosesNothing) {
    const TestDataFolder data;
    std::string file = "[Position]\r\n0=6\r\n";
    for (int k = 1; k <= 6; ++k) {
        file += std::to_string(k) + "=Base " + std::to_string(k) + "," + std::to_string(k) + "\r\n";
    }
    // Six entries, "Base 1" to "Base 6", each with its own key as its number, written before the
    // child starts so that it finds them from its first store on.
    data.Write(kPositionFile, file);
    support::ChildProgram host("plugin_child.exe", {"store", "1"});
    ASSERT_TRUE(host.Started());
    ASSERT_EQ(host.Line(), "ready");
    // Waiting for a first finished store makes sure that the edits meet a child already at work
    // and not one still starting. This line is thereby used up, so its name is added by hand
    // further down.
    ASSERT_EQ(host.Line().rfind("stored ", 0), 0u);  // its stores are under way

    // Each kind of edit comes twice, on different entries. The numbers 200 and 201 lie far above
    // the six base ones because stores take the lowest free number and a renumber to a number
    // already taken would be refused.
    const std::vector<std::vector<std::string>> edits = {
        {"rename", "Base 1", "Renamed 1"}, {"delete", "Base 2"}, {"renumber", "Base 3", "200"},
        {"rename", "Base 4", "Renamed 4"}, {"delete", "Base 5"}, {"renumber", "Base 6", "201"},
    };
    for (const std::vector<std::string>& edit : edits) {
        const support::ProgramRun run = Tool(edit);
        EXPECT_EQ(run.exitCode, 0u) << edit[0] << " " << edit[1] << ": " << run.err;
    }
    // The child is ended before its remaining output is read. The loop below runs until an empty
    // line comes back, so it collects the stores reported since the first.
    host.End();
    std::set<std::string> stored;
    for (std::string line = host.Line(); !line.empty(); line = host.Line()) {
        if (line.rfind("stored ", 0) == 0) stored.insert("Site " + line.substr(7));
    }
    stored.insert("Site 1");  // the store seen before the edits

    // A new object, made after both sides have finished, so its names come from the final file and
    // not from something read earlier.
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
    const std::vector<std::string> names = support::PositionNames(store.Get());
    const std::set<std::string> held(names.begin(), names.end());
    // A set drops repeats, so equal sizes prove that no name stands in the list twice, as could
    // happen if a moved entry also stayed under its old key.
    EXPECT_EQ(held.size(), names.size()) << "a name held twice";
    for (const char* name : {"Renamed 1", "Base 3", "Renamed 4", "Base 6"}) {
        EXPECT_EQ(held.count(name), 1u) << name;
    }
    for (const char* name : {"Base 1", "Base 2", "Base 4", "Base 5"}) {
        EXPECT_EQ(held.count(name), 0u) << name;
    }
    LONG number = 0;
    EXPECT_EQ(store->FindPosition("Base 3", &number), S_OK);
    EXPECT_EQ(number, 200);
    EXPECT_EQ(store->FindPosition("Base 6", &number), S_OK);
    EXPECT_EQ(number, 201);
    // The test's main claim: each store that the child reported as done is still in the file,
    // though edits rewrote it in between.
    for (const std::string& name : stored) EXPECT_EQ(held.count(name), 1u) << name << " lost";
    // Key 0 must agree with the entries actually read. A count one too low would hide the last
    // entry, and the next store would then find its key taken.
    EXPECT_EQ(ProfileValue(data, "Position", "0"), std::to_string(names.size()));
}

// ---------------------------------------------------------------------------
// angle

// The goto-angle message the plug-in's goto sends for the site and the
// satellite, as its settings give them.
std::string PluginGoto(const char* latitude, const char* longitude, const char* satellite) {
    // The same three texts go into the settings file that the tool is given as operands, so the
    // comparison also covers how each side reads them. The satellite is entered as position 1,
    // which makes the goto of 1 go out as an angle.
    support::PluginOnTuner rig(
        {{kSettingsFile, std::string("[Motor]\r\nLatitude=") + latitude + "\r\nLongitude=" +
                             longitude + "\r\n[Satellites]\r\n1=" + satellite + "\r\n"}});
    EXPECT_EQ(support::DiseqcOf(rig.Plugin())->GotoPosition(1), S_OK);
    std::string message;
    // Goes through what was offered to the substitute driver and not through anything the plug-in
    // reports. The messages of all blocks are joined into one string, so an extra or repeated
    // message would make the comparison fail.
    for (const std::vector<BYTE>& bytes : rig.Driver().OfferedBytes()) {
        const sim::DriverBlock block = sim::DriverBlock::Decode(bytes);
        for (ULONG i = 0; i < block.messageLength; ++i) {
            // Two hex digits and the closing zero need three of the four characters.
            char hex[4];
            snprintf(hex, sizeof hex, "%02X", block.message[i]);
            message += (message.empty() ? "" : " ") + std::string(hex);
        }
    }
    rig.Driver().ClearCalls();
    return message;
}

TEST(ToolAngle, TheGotoBytesThePluginSendsNorthAndSouth) {
    // The expected bytes are not written down: the plug-in's own output is the expectation. The
    // rows cover both hemispheres with a satellite to the east and to the west, and several
    // spellings, namely a blank before the letter, a decimal comma and a minus sign for south. A
    // null angle leaves the motor angle unchecked for that row.
    struct AngleCase {
        const char* what;
        const char* latitude;
        const char* longitude;
        const char* satellite;
        const char* angle;  // the motor angle line
    } cases[] = {
        {"Astra from Amsterdam", "52.37N", "4.9E", "19.2E", "  motor angle 15.74 E"},
        {"a western satellite", "52.37 N", "4,9", "30W", nullptr},
        {"Optus from Sydney", "33.87S", "151.21E", "156E", nullptr},
        {"a western satellite from the south", "-33.87", "151.21E", "146.2E", nullptr},
    };
    for (const AngleCase& c : cases) {
        SCOPED_TRACE(c.what);
        const support::ProgramRun run = Tool({"angle", c.latitude, c.longitude, c.satellite});
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_EQ(run.err, "");
        // Tool and plug-in each work the angle out in a process of their own, so equal bytes mean
        // that a user can trust the printed goto to be the one the dish is sent.
        EXPECT_EQ(LineStarting(run.out, "  goto "),
                  "  goto " + PluginGoto(c.latitude, c.longitude, c.satellite))
            << run.out;
        if (c.angle) {
            EXPECT_EQ(LineStarting(run.out, "  motor angle "), c.angle) << run.out;
        }
        EXPECT_NE(LineStarting(run.out, "  elevation "), "") << run.out;
    }
    // 105.5 - 4.9 is 100.6 degrees of longitude, out of sight from this site. The operands are
    // valid, so the answer goes to standard output and standard error stays empty; only exit code
    // 1 marks that there is no goto to send.
    const support::ProgramRun below = Tool({"angle", "52.37N", "4.9E", "105.5E"});
    EXPECT_EQ(below.exitCode, static_cast<DWORD>(kIgnored));
    EXPECT_TRUE(Contains(below.out, "below the horizon")) << below.out;
    EXPECT_EQ(below.err, "");
}

}  // namespace
