/*
 * Runs the four position commands on the folder's position file and turns their results into
 * messages and exit codes. The three edits go one way: the function of the same name in the outer
 * namespace does the work, Outcome explains a failure, and the command itself prints a success.
 * Rename and renumber tell S_OK, a change, from S_FALSE, nothing to change. Listing only reads and
 * does not use Outcome.
 */
#include "PositionCommands.h"

#include <windows.h>

#include "ErrorText.h"
#include "ExitCodes.h"
#include "PositionEdits.h"
#include "PositionFile.h"
#include "PositionsReport.h"
#include "SharedIniFile.h"
#include "ToolOutput.h"

namespace sattuner::tool {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

void Fail(const std::string& message) { Complain("SatTunerTool: " + message); }

// What became of an edit, for the user: the exit code, and a message for a
// failure. refused: what the edit's own refusal (E_INVALIDARG) means;
// taken: what a name or number that is another position's means.
int Outcome(HRESULT hr, const std::string& path, const std::string& name,
            const std::string& refused, const std::string& taken) {
    // S_FALSE succeeds too, so an edit that found nothing to change exits with 0. Success prints
    // nothing here; the caller does that.
    if (SUCCEEDED(hr)) return kExitDone;
    // No file means no position to edit, so this is a refusal with exit code 1 and not a file
    // error.
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        Fail("no " + path + ": there are no named positions");
        return kExitIgnored;
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_NOT_FOUND)) {
        Fail("no position named " + Quoted(name) + " in " + path);
        return kExitIgnored;
    }
    // This concerns the name that was looked up. For a rename that is the old name; the new one is
    // refused through E_INVALIDARG below.
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_NAME)) {
        Fail("the name " + Quoted(name) +
             " as the file holds it would not come back from it as "
             "written; rename it first; nothing written");
        return kExitIgnored;
    }
    if (hr == HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)) {
        Fail(taken + "; nothing written");
        return kExitIgnored;
    }
    if (hr == E_INVALIDARG) {
        Fail(refused + "; nothing written");
        return kExitIgnored;
    }
    // The two codes that the check command can put into words, hence the pointer to it.
    if (hr == HRESULT_FROM_WIN32(ERROR_INVALID_DATA) ||
        hr == HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE)) {
        Fail("the plug-in's store refuses " + path + ", and so does this edit: " + ErrorText(hr) +
             "; 'SatTunerTool check' tells why");
        return kExitRefusedFile;
    }
    // A code without a branch above ends here as a file error.
    Fail("can't change " + path + ": " + ErrorText(hr));
    return kExitFileError;
}

}  // namespace

int ListPositions(const DataFolder& folder) {
    const std::string path = FileIn(folder, kPositionFile);
    PositionFileContents contents;
    // No line uses it by name: it works through its lifetime, so it has to stand before the read.
    const WaitDeadline deadline;
    // Without a file the list is empty: nothing is printed and the exit code is 0.
    if (StampOf(path.c_str()).exists) {
        const HRESULT hr = ReadPositionFile(path.c_str(), contents);
        if (FAILED(hr)) {
            Fail("can't read " + path + ": " + ErrorText(hr));
            return kExitFileError;
        }
    }
    for (const MotorPosition& record : contents.records) {
        std::string number = std::to_string(record.number);
        // Right-aligns in three columns: 7 gets two blanks, 255 none. The test also keeps the
        // unsigned 3 - size from wrapping round for a longer number.
        if (number.size() < 3) number.insert(0, 3 - number.size(), ' ');
        Say(number + "  " + record.name);
    }
    return kExitDone;
}

int RenamePosition(const DataFolder& folder, const std::string& oldName,
                   const std::string& newName) {
    const std::string path = FileIn(folder, kPositionFile);
    // The qualifier is needed: without it the name would find the function of this inner
    // namespace, not the store's.
    const HRESULT hr = sattuner::RenamePosition(path.c_str(), oldName.c_str(), newName.c_str());
    const int code =
        Outcome(hr, path, oldName,
                "the file could not give the name " + Quoted(newName) +
                    " back as it is: a store takes no comma, no line break, no blank or tab "
                    "first, nothing the ANSI code page lacks, and at most 259 bytes with the "
                    "number",
                "the name " + Quoted(newName) + " is another position's");
    // After a failure neither line prints, as Outcome has already spoken.
    if (hr == S_OK) Say("renamed " + Quoted(oldName) + " to " + Quoted(newName));
    if (hr == S_FALSE) Say(Quoted(oldName) + " is named so already: nothing written");
    return code;
}

int DeletePosition(const DataFolder& folder, const std::string& name) {
    const std::string path = FileIn(folder, kPositionFile);
    const HRESULT hr = sattuner::DeletePosition(path.c_str(), name.c_str());
    // The last text is empty because a deletion claims no name or number that another position
    // could hold.
    const int code = Outcome(hr, path, name, "no name given", "");
    if (SUCCEEDED(hr)) Say("deleted " + Quoted(name));
    return code;
}

int RenumberPosition(const DataFolder& folder, const std::string& name, long number) {
    const std::string path = FileIn(folder, kPositionFile);
    // The number goes on unchecked; the range text below is what the user reads when E_INVALIDARG
    // comes back.
    const HRESULT hr = sattuner::RenumberPosition(path.c_str(), name.c_str(), number);
    const int code =
        Outcome(hr, path, name,
                "the positioner stores numbers 1 to 255 only, not " + std::to_string(number),
                "number " + std::to_string(number) + " is another position's");
    if (hr == S_OK) Say(Quoted(name) + " now leads to number " + std::to_string(number));
    if (hr == S_FALSE)
        Say(Quoted(name) + " has number " + std::to_string(number) + " already: nothing written");
    return code;
}

}  // namespace sattuner::tool
