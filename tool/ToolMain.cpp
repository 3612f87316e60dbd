// SatTunerTool: the plug-in's companion on the command line. It reads and
// writes the plug-in's files through the plug-in's own code, so what it
// reports is what the plug-in makes of them.
#include <windows.h>

#include <string>
#include <vector>

#include "AngleCommand.h"
#include "CommandLine.h"
#include "ExitCodes.h"
#include "PositionCommands.h"
#include "PositionsReport.h"
#include "RegistrationReport.h"
#include "SettingsReport.h"
#include "ToolDataFolder.h"
#include "ToolOutput.h"

using namespace sattuner::tool;

namespace {

#ifndef SATTUNER_TOOL_VERSION
#error "the build names the version"
#endif

#if defined(_WIN64)
constexpr char kBitness[] = "x64";
#else
constexpr char kBitness[] = "x86";
#endif

// Shared ending for every misuse of the command line: the problem, if there is one, then the
// usage, all on standard error so that standard output holds answers alone.
int Usage(const std::string& problem) {
    if (!problem.empty()) Complain("SatTunerTool: " + problem);
    for (const std::string& line : UsageLines()) Complain(line);
    return kExitUsage;
}

// A whole decimal number, as a motor position's number is written.
bool WholeNumber(const std::string& text, long& number) {
    // A lone "-" is not taken as a sign, since the size must exceed 1; it then fails the digit
    // test below. Empty text fails on the next line.
    size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
    if (at == text.size()) return false;
    long value = 0;
    for (size_t i = at; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        // Past any number the positioner takes: refused as such, not misread.
        if (value < 100000) value = value * 10 + (text[i] - '0');
    }
    // Digits past the cap are still checked but no longer added: "1234567" gives 123456. The value
    // never passes 999999, so a long can't overflow.
    number = at ? -value : value;
    return true;
}

// The exact operand count that main checks before it calls Run, which indexes the operands without
// a test of its own.
struct Command {
    const char* name;
    size_t operands;
};

// A name added here needs its branch in Run too, or it falls through to RenumberPosition at the
// end.
const Command kCommands[] = {
    {"check", 0}, {"list", 0}, {"rename", 2}, {"delete", 1}, {"renumber", 2}, {"angle", 3},
};

// A missing folder is just noted. All three reports run whatever the earlier ones found, and Worse
// merges their exit codes into one.
int Check(const DataFolder& folder) {
    Say("data folder: " + folder.path + " (" + folder.how + ")");
    const DWORD attributes = GetFileAttributesA(folder.path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        Say("  no such folder yet: a host makes it when it creates or registers the plug-in");
    }
    int exitCode = ReportSettings(folder);
    exitCode = Worse(exitCode, ReportPositions(folder));
    return Worse(exitCode, ReportRegistration(folder));
}

int Run(const CommandLine& line) {
    const std::vector<std::string>& operands = line.operands;
    // Handled before the folder search because it works from its three operands alone, so it runs
    // even where no data folder can be had.
    if (line.command == "angle") {
        int exitCode = kExitDone;
        std::string problem;
        if (!RunAngle(operands[0], operands[1], operands[2], exitCode, problem)) {
            return Usage(problem);
        }
        return exitCode;
    }
    long number = 0;
    // Parsed ahead of the folder search, so a mistyped number is answered with the usage and not
    // with a file error.
    if (line.command == "renumber" && !WholeNumber(operands[1], number)) {
        return Usage("the number \"" + operands[1] + "\" is no whole number");
    }
    DataFolder folder;
    std::string problem;
    if (!FindDataFolder(line, folder, problem)) {
        Complain("SatTunerTool: " + problem);
        return kExitFileError;
    }
    if (line.command == "check") return Check(folder);
    if (line.command == "list") return ListPositions(folder);
    if (line.command == "rename") return RenamePosition(folder, operands[0], operands[1]);
    if (line.command == "delete") return DeletePosition(folder, operands[0]);
    return RenumberPosition(folder, operands[0], number);
}

}  // namespace

int main() {
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(ProgramArguments(), line, problem)) return Usage(problem);
    // Help and version are answered before the test for a missing command, so each works without
    // one.
    if (line.help) {
        for (const std::string& text : UsageLines()) Say(text);
        return kExitDone;
    }
    if (line.version) {
        Say(std::string("SatTunerTool ") + SATTUNER_TOOL_VERSION + " (" + kBitness + ")");
        return kExitDone;
    }
    if (line.command.empty()) return Usage("no command");
    for (const Command& command : kCommands) {
        if (line.command != command.name) continue;
        if (line.operands.size() != command.operands) {
            return Usage(line.command + " takes " + std::to_string(command.operands) +
                         (command.operands == 1 ? " argument" : " arguments"));
        }
        return Run(line);
    }
    return Usage("unknown command " + line.command);
}
