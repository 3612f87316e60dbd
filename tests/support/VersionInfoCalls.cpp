/*
 * Reads back what the substitute library wrote into a shared memory record: one line per call, its
 * fields split by tabs. Readers map the record, take its lock while touching text or length, then
 * unmap it. Keeping one handle open in this program lets the record survive the library's
 * unloading, so KeepVersionInfoCalls must run before the calls of interest.
 */
#include "VersionInfoCalls.h"

#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "HostContract.h"
#include "versioninfo/VersionInfoRecord.h"

namespace support {

namespace {

// Held open for the life of the program, so the record outlasts each load
// of the library.
HANDLE Record() {
    static const HANDLE record = OpenVersionInfoRecord();
    return record;
}

std::string RecordText() {
    std::string text;
    if (!Record()) return text;
    auto* record = static_cast<VersionInfoRecord*>(
        MapViewOfFile(Record(), FILE_MAP_WRITE, 0, 0, sizeof(VersionInfoRecord)));
    if (!record) return text;
    HANDLE lock = LockVersionInfoRecord();
    // The length decides how much is text, so no NUL is needed.
    text.assign(record->text, static_cast<size_t>(record->length));
    UnlockVersionInfoRecord(lock);
    UnmapViewOfFile(record);
    return text;
}

}  // namespace

void KeepVersionInfoCalls() { Record(); }

std::vector<VersionInfoCall> VersionInfoCalls() {
    std::vector<VersionInfoCall> calls;
    std::istringstream lines(RecordText());
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        size_t start = 0;
        // Empty fields survive: a, tab, tab, b gives three fields with an empty one in the middle.
        // The part after the last tab is added below the loop.
        for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
            fields.push_back(line.substr(start, tab - start));
            start = tab + 1;
        }
        fields.push_back(line.substr(start));
        // Five tabs make the six fields; a line of another shape is skipped.
        if (fields.size() != 6) continue;
        calls.push_back({fields[0], fields[1], fields[2], fields[3], atoi(fields[4].c_str()),
                         atoi(fields[5].c_str())});
    }
    return calls;
}

void ForgetVersionInfoCalls() {
    if (!Record()) return;
    auto* record = static_cast<VersionInfoRecord*>(
        MapViewOfFile(Record(), FILE_MAP_WRITE, 0, 0, sizeof(VersionInfoRecord)));
    if (!record) return;
    HANDLE lock = LockVersionInfoRecord();
    // Enough to empty the record, since RecordText reads no further than length.
    record->length = 0;
    UnlockVersionInfoRecord(lock);
    UnmapViewOfFile(record);
}

std::string ArgumentsOf(const VersionInfoCall& call) {
    return call.section + ", " + call.key + ", " + call.buffer + ", " + std::to_string(call.size) +
           ", " + std::to_string(call.flag);
}

std::string ExpectedArguments() {
    return std::string(contract::kVersionSection) + ", " + contract::kVersionKey + ", zero, " +
           std::to_string(contract::kVersionBufferSize) + ", " +
           std::to_string(contract::kVersionFlag);
}

}  // namespace support
