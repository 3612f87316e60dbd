/*
 * Reports how the position file reads and whether it would take a new name. The file is read
 * twice: as records, which show what the plug-in gets, and as raw bytes, which give line numbers
 * and the lines that the records leave out. The two are joined by key, record i being key i + 1.
 * Once both reads succeed no finding ends the report; each one can only raise the exit code,
 * through Worse.
 */
#include "PositionsReport.h"

#include <windows.h>

#include <map>
#include <vector>

#include "AnsiText.h"
#include "ErrorText.h"
#include "ExitCodes.h"
#include "PositionEdits.h"
#include "PositionFile.h"
#include "PositionRules.h"
#include "ProfileText.h"
#include "SharedIniFile.h"
#include "ToolOutput.h"

namespace sattuner::tool {

namespace {

size_t LineNumberAt(const std::string& bytes, size_t offset) {
    size_t lines = 1;
    for (size_t at = 0; at < offset; ++at) lines += bytes[at] == '\n' ? 1 : 0;
    return lines;
}

// Why a store refuses the file, in the user's words: the store's own check
// answered the code, and the file shows which of its causes it is.
std::string RefusalReason(HRESULT refusal, const PositionFileContents& contents,
                          const std::string& bytes) {
    if (refusal == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) {
        // Three causes share this code, so they are ruled out in turn: a count over the limit,
        // then a section cut short. What remains is a full list.
        if (contents.count > kMostEntriesRead) {
            return "key 0 counts " + std::to_string(contents.count) + ", more than the " +
                   std::to_string(kMostEntriesRead) + " entries the plug-in reads";
        }
        if (contents.cut) return "its [Position] section is larger than the plug-in reads (4 MB)";
        return std::to_string(kMostEntriesRead) + " names are stored, as many as the plug-in reads";
    }
    if (refusal == HRESULT_FROM_WIN32(ERROR_INVALID_DATA)) {
        if (!contents.countIsWhole) return "key 0, the count, is no whole number";
        // A zero byte gives UTF-16 text away even where EncodingOf does not name it.
        if (bytes.find('\0') != std::string::npos || EncodingOf(bytes) == ProfileEncoding::Utf16) {
            return "it is Unicode (UTF-16) text; save it as ANSI";
        }
        if (EncodingOf(bytes) == ProfileEncoding::Utf8Mark) {
            return "it starts with the UTF-8 mark; save it as ANSI";
        }
        // Reached with the other causes ruled out, so the key after the last record is the one in
        // the way: with 3 records the message names key 4.
        return "key " + std::to_string(contents.records.size() + 1) +
               ", the next entry's, already holds a line: key 0 counts fewer entries than the "
               "file holds";
    }
    return ErrorText(refusal);
}

// The value of an entry's first line, after its '=' ("" without one).
std::string ValueOf(const std::string& bytes, const PositionKeyLine& line) {
    // The search runs on through the whole file, so an '=' at or past contentEnd belongs to a
    // later line and counts as none. For "5=East,3" the value is "East,3".
    const size_t equals = bytes.find('=', line.keyEnd);
    if (equals == std::string::npos || equals >= line.contentEnd) return std::string();
    return bytes.substr(equals + 1, line.contentEnd - equals - 1);
}

}  // namespace

int ReportPositions(const DataFolder& folder) {
    const std::string path = FileIn(folder, kPositionFile);
    // No file is the normal state before the first store, so this exits with 0.
    if (!StampOf(path.c_str()).exists) {
        Say(std::string(kPositionFile) +
            ": none: no named positions yet; the first store makes it");
        return kExitDone;
    }
    const WaitDeadline deadline;
    PositionFileContents contents;
    std::string bytes;
    HRESULT hr = ReadPositionFile(path.c_str(), contents);
    // Both views are needed below, where they are compared, so a failure of either ends the
    // report.
    if (SUCCEEDED(hr)) hr = ReadFileBytes(path.c_str(), bytes);
    if (FAILED(hr)) {
        Say(std::string(kPositionFile) + ": can't be read: " + ErrorText(hr));
        return kExitFileError;
    }
    int exitCode = kExitDone;
    const std::vector<MotorPosition>& records = contents.records;
    Say(std::string(kPositionFile) + ": " + std::to_string(records.size()) +
        (records.size() == 1 ? " position" : " positions") + " (key 0 counts " +
        std::to_string(contents.count) + ")");

    // The first line of each key, and the lines the store never reads.
    const std::vector<PositionKeyLine> lines = PositionKeyLines(bytes);
    // The pointers lead into lines, which must stay alive and unchanged for as long as the map is
    // used.
    std::map<LONG, const PositionKeyLine*> firstLine;
    std::vector<std::string> unread;
    for (const PositionKeyLine& line : lines) {
        const std::string key = bytes.substr(line.keyStart, line.keyEnd - line.keyStart);
        const std::string where =
            "  line " + std::to_string(LineNumberAt(bytes, line.start)) + ": key " + key + ": ";
        // Unread lines are collected here and printed after the entries, each with its place in
        // the file.
        if (line.number < 0) {
            unread.push_back(where + "no entry number: the plug-in does not read it");
        } else if (firstLine.count(line.number)) {
            unread.push_back(where + "written again: the first line of the key counts");
        } else {
            firstLine[line.number] = &line;
            // Key 0 holds the count itself, so it is entered in the map, which finds a second key
            // 0, but is not measured against the count. With a count of 3, key 4 is reported.
            if (line.number > contents.count && line.number > 0) {
                unread.push_back(where + "above the count " + std::to_string(contents.count) +
                                 ": the plug-in does not read it");
            }
        }
    }

    for (size_t i = 0; i < records.size(); ++i) {
        const MotorPosition& record = records[i];
        const LONG key = static_cast<LONG>(i) + 1;
        std::string line = "  entry " + std::to_string(key) + ": " + record.name + ", number " +
                           std::to_string(record.number);
        if (!IsStorableSlot(record.number)) {
            // The number alone can't tell why it is unusable, so the key's first line is looked
            // at: no line, a line without a comma such as "2=West", or a number out of range.
            const auto first = firstLine.find(key);
            std::string why;
            if (first == firstLine.end()) {
                why = "key " + std::to_string(key) + " has no line";
            } else if (ValueOf(bytes, *first->second).find(',') == std::string::npos) {
                why = "no number after its name";
            } else {
                why = "the positioner stores numbers 1 to 255 only";
            }
            line += ": a goto refuses it (" + why + ")";
            exitCode = Worse(exitCode, kExitIgnored);
        }
        // Looks at earlier entries only and stops at the first match. If entries 1, 3 and 5 share
        // a name, 3 and 5 are both marked with entry 1, and entry 1 stays unmarked.
        for (size_t j = 0; j < i; ++j) {
            if (SamePositionName(records[j].name, record.name)) {
                line += ": the name of entry " + std::to_string(j + 1) +
                        ", which the lookups and gotos take";
                exitCode = Worse(exitCode, kExitIgnored);
                break;
            }
        }
        Say(line);
    }
    for (const std::string& line : unread) Say(line);
    // One ignored line is enough for exit code 1, even when all the entries are good.
    if (!unread.empty()) exitCode = Worse(exitCode, kExitIgnored);

    const HRESULT refusal = CheckNewStore(contents, bytes);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has all its bits set and would pass for read-only, so it is ruled
    // out first. A read-only file is reported with that reason alone, even if the content would be
    // refused too.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        // The store's own check before any command, without removing anything.
        Say("  a store refuses the file, and leaves it as it is: it is read-only; clear its "
            "read-only attribute (Properties, General)");
        // Exit code 2 replaces a 1 from the entries above.
        exitCode = Worse(exitCode, kExitRefusedFile);
    } else if (FAILED(refusal)) {
        Say("  a store refuses the file, and leaves it as it is: " +
            RefusalReason(refusal, contents, bytes));
        exitCode = Worse(exitCode, kExitRefusedFile);
    } else {
        // Entries are numbered without gaps from 1, so after 3 records the next is entry 4.
        Say("  a store takes it: a new name goes in as entry " +
            std::to_string(records.size() + 1));
    }
    return exitCode;
}

}  // namespace sattuner::tool
