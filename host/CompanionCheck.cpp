/*
 * Runs the companion tool's check on a data folder and turns its answer into transcript lines. The
 * output is split into lines, and the stretch from the settings heading up to the position heading
 * is cut out. The exit code then decides whether that stretch is enough or the whole output,
 * followed by the error output, is shown. A tool that is missing or does not start gives one line
 * instead.
 */
#include "CompanionCheck.h"

#include <windows.h>

#include <sstream>

#include "ProgramRun.h"

namespace hostsim {

namespace {

constexpr char kSettingsPart[] = "SatTunerPlugin.ini";
constexpr char kNextPart[] = "MotorPosition.ini";
constexpr char kIndent[] = "    ";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The output may end its lines with CR LF; getline takes only the LF, and a CR left behind
        // would end up in the transcript.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool StartsWith(const std::string& text, const char* lead) { return text.rfind(lead, 0) == 0; }

// A line of the file that the plug-in ignores: "  12 ignored Key=...".
bool IgnoredLine(const std::string& line) {
    // In "  12 ignored Key=..." the search stops at index 5, the "i". An index of 0 means nothing
    // led the word, so a line that merely begins with "ignored " does not count.
    const size_t verdict = line.find_first_not_of(" 0123456789");
    return verdict != std::string::npos && verdict > 0 && line.compare(verdict, 8, "ignored ") == 0;
}

// The exit code in the tool's own terms.
std::string Meaning(DWORD exitCode, bool ignoredShown) {
    switch (exitCode) {
        case 0:
            return "every line is used";
        case 1:
            return ignoredShown ? "a line is ignored"
                                : "a position or the registration needs a look";
        case 2:
            return "a file that a store refuses";
        case 3:
            return "a file it can't read";
        case 64:
            return "it did not take its command line";
        default:
            return "not one of its answers";
    }
}

}  // namespace

std::vector<std::string> CompanionCheck(const std::string& toolPath,
                                        const std::string& dataFolder) {
    if (GetFileAttributesA(toolPath.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return {"no SatTunerTool check: there is no " + toolPath};
    }
    const sim::ProgramRun run = sim::RunProgram(toolPath, {"check", "--data", dataFolder});
    if (!run.started) return {"no SatTunerTool check: " + toolPath + " did not start"};

    // The part about the settings file: from its heading to the position file's.
    const std::vector<std::string> all = LinesOf(run.out);
    size_t first = 0;
    while (first < all.size() && !StartsWith(all[first], kSettingsPart)) ++first;
    // Without the settings heading both indexes equal all.size() and the range is empty; without
    // the next heading the range runs to the last line.
    size_t end = first;
    while (end < all.size() && !StartsWith(all[end], kNextPart)) ++end;
    bool ignoredShown = false;
    for (size_t i = first; i < end; ++i) ignoredShown = ignoredShown || IgnoredLine(all[i]);
    // A verdict on another file, or no such part: the whole answer.
    std::vector<std::string> shown(all.begin() + first, all.begin() + end);
    // Code 1 is explained by the settings part only if an ignored line is in it; otherwise the
    // cause lies elsewhere and everything is shown.
    if (first == all.size() || !(run.exitCode == 0 || (run.exitCode == 1 && ignoredShown))) {
        shown = all;
        for (const std::string& line : LinesOf(run.err)) shown.push_back(line);
    }

    std::vector<std::string> lines = {"SatTunerTool check says (exit code " +
                                      std::to_string(run.exitCode) + ": " +
                                      Meaning(run.exitCode, ignoredShown) + "):"};
    for (const std::string& line : shown) lines.push_back(kIndent + line);
    return lines;
}

}  // namespace hostsim
