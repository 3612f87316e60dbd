/*
 * Turns the process's wide command line into a CommandLine in the ANSI code page. ProgramArguments
 * supplies the words, ParseCommandLine sorts them into options and plain words, and the first
 * plain word becomes the command. Options may stand before, between or after the plain words until
 * a "--" ends them. The first error stops the parsing and leaves its text in problem.
 */
#include "CommandLine.h"

#include <windows.h>
#include <shellapi.h>

namespace sattuner::tool {

namespace {

// The word in the ANSI code page, as the profile functions would write it;
// false when a character has no place there (Windows would write '?').
bool InAnsi(const std::wstring& word, std::string& ansi) {
    ansi.clear();
    // WideCharToMultiByte fails on a length of 0, so an empty word, which is a valid operand, is
    // answered before it.
    if (word.empty()) return true;
    BOOL defaulted = FALSE;
    // This call only measures, but it already reports a character without a place.
    // WC_NO_BEST_FIT_CHARS keeps Windows from putting in a similar letter, which would change a
    // name unnoticed. As the length is passed, no closing zero is counted.
    const int size =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, word.data(),
                            static_cast<int>(word.size()), nullptr, 0, nullptr, &defaulted);
    if (size <= 0 || defaulted) return false;
    ansi.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, word.data(), static_cast<int>(word.size()),
                        &ansi[0], size, nullptr, &defaulted);
    return !defaulted;
}

// "-x" or "--x" names an option; "-33.87" (a southern latitude) and "-" do not.
bool IsOption(const std::wstring& word) {
    // The one form with a slash; another word that starts with '/' is an operand.
    if (word == L"/?") return true;
    if (word.size() < 2 || word[0] != L'-') return false;
    // The second character decides. A digit or a point makes a value, so "-33.87" and "-.5" go to
    // the command, while a name such as "-West" counts as an option and needs "--" before it.
    const wchar_t next = word[1];
    return next == L'-' || (next >= L'a' && next <= L'z') || (next >= L'A' && next <= L'Z') ||
           next == L'?';
}

}  // namespace

std::vector<std::wstring> ProgramArguments() {
    std::vector<std::wstring> arguments;
    int count = 0;
    // The words come in one block that belongs to the caller, so a single LocalFree returns them
    // all, after they are copied.
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(words[i]);
    LocalFree(words);
    return arguments;
}

bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine& line,
                      std::string& problem) {
    // Clears what an earlier call left. After a false return the line may be half filled: the
    // folders are set on the way, the command and operands only at the end.
    line = CommandLine();
    bool optionsEnded = false;
    std::vector<std::string> words;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::wstring& word = arguments[i];
        std::string ansi;
        // After "--" each word is plain, a second "--" included.
        if (optionsEnded || !IsOption(word)) {
            if (!InAnsi(word, ansi)) {
                problem = "an argument has a character that the ANSI code page (" +
                          std::to_string(GetACP()) + ") can't hold";
                return false;
            }
            words.push_back(ansi);
            continue;
        }
        if (word == L"--") {
            optionsEnded = true;
        } else if (word == L"--help" || word == L"-h" || word == L"-?" || word == L"/?") {
            line.help = true;
        } else if (word == L"--version") {
            line.version = true;
        } else if (word == L"--data" || word == L"--host") {
            std::string& folder = word == L"--data" ? line.dataFolder : line.hostFolder;
            const std::string name = word == L"--data" ? "--data" : "--host";
            // An empty folder is refused like a missing one, because "" means "not given" in the
            // check after the loop. The next word is taken whatever it looks like: "--data --help"
            // names a folder "--help".
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                problem = name + " needs a folder";
                return false;
            }
            // The increment steps over the folder, so the loop does not read it again as a word.
            if (!InAnsi(arguments[++i], folder)) {
                problem = "the folder of " + name + " has a character that the ANSI code page (" +
                          std::to_string(GetACP()) + ") can't hold";
                return false;
            }
        } else {
            std::string shown;
            InAnsi(word, shown);
            problem = "unknown option " + shown;
            return false;
        }
    }
    // Checked after the loop, so the order of the two does not matter. One option given twice is
    // accepted, and the later folder counts.
    if (!line.dataFolder.empty() && !line.hostFolder.empty()) {
        problem = "--data and --host name the data folder both: give one";
        return false;
    }
    // "rename A --data D B" gives the command rename with the operands A and B. With no plain word
    // the command stays "", which is no error here.
    if (!words.empty()) {
        line.command = words.front();
        line.operands.assign(words.begin() + 1, words.end());
    }
    return true;
}

const std::vector<std::string>& UsageLines() {
    // Built on the first call and kept, so the returned reference stays valid. The exit codes in
    // the text repeat ExitCodes.h by hand: a change there needs one here.
    static const std::vector<std::string> lines = {
        "usage: SatTunerTool [--data FOLDER | --host FOLDER] COMMAND [ARGUMENT...]",
        "",
        "What the SatTunerPlugin plug-in makes of its files, and edits of its named",
        "motor positions, by the plug-in's own code.",
        "",
        "commands:",
        "  check                    every line of SatTunerPlugin.ini with what the plug-in",
        "                           makes of it, and the site, satellites, waits, repeats",
        "                           and switch that follow; MotorPosition.ini; the",
        "                           registration in Plugins\\plugins.ini",
        "  list                     the named motor positions: number and name",
        "  rename OLD NEW           gives the position OLD the name NEW",
        "  delete NAME              removes the position NAME; those after it move up",
        "  renumber NAME N          NAME leads to the motor's stored position N (1 to 255)",
        "  angle LATITUDE LONGITUDE SATELLITE",
        "                           the motor angle and goto bytes for a site and a",
        "                           satellite, e.g. angle 52.37N 4.9E 19.2E",
        "",
        "options:",
        "  --data FOLDER            the data folder itself, the folder of MotorPosition.ini",
        "  --host FOLDER            the folder of the host's program: its VersionInfo.dll",
        "                           names the data folder, as for the plug-in (default: the",
        "                           folder of SatTunerTool.exe)",
        "  --help                   this text",
        "  --version                the tool's version",
        "  --                       ends the options, for a name that starts with '-'",
        "",
        "exit codes:",
        "  0   done; check: every line is used",
        "  1   check: a line the plug-in ignores, a position a goto refuses, a name held",
        "      twice, no registration; rename, delete, renumber: refused, nothing written;",
        "      angle: the satellite is below the horizon",
        "  2   a file that a store of the plug-in refuses (left as it is)",
        "  3   a file that can't be read or written",
        "  64  a command or argument the tool does not know",
    };
    return lines;
}

}  // namespace sattuner::tool
