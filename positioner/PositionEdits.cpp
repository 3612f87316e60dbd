#include "PositionEdits.h"

#include <algorithm>
#include <vector>

#include "AnsiText.h"
#include "ComResult.h"
#include "DiseqcControlBase.h"
#include "FileWrite.h"
#include "PositionRules.h"
#include "SharedIniFile.h"

namespace sattuner {

namespace {

const HRESULT kNoSuchName = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
const HRESULT kTaken = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
const HRESULT kUnsafeFile = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
const HRESULT kStoreFull = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
const HRESULT kUnwritableName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);

// The first record of the name, as the lookups and the gotos find it.
size_t IndexOf(const std::vector<MotorPosition>& records, const char* name) {
    for (size_t i = 0; i < records.size(); ++i) {
        if (SamePositionName(records[i].name, name)) return i;
    }
    return records.size();
}

std::string KeyText(size_t number) { return std::to_string(number); }

// "name,number" as a store writes it; false when it would not come back
// whole from the file.
bool EntryValue(const char* name, LONG number, std::string& value) {
    value = std::string(name) + "," + std::to_string(number);
    return value.size() <= kPositionNameSize - 1;
}

// The file as the store reads it under its lock: the records, and the bytes
// that an edit starts from.
struct FileUnderLock {
    FileStamp stamp;
    PositionFileContents contents;
    std::string bytes;
};

// Takes the lock, reads the file as it is now, has edit make the new bytes
// and puts them in place; one bound for every wait, as a store has.
template <typename Edit>
HRESULT EditUnderLock(const char* path, Edit edit) {
    if (!path || path[0] == '\0') return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // Nothing to edit, and no folder to hold the lock in, perhaps.
    if (!StampOf(path).exists) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    const WaitDeadline deadline;
    IniFileLock lock(path);
    RETURN_IF_FAILED(lock.Result());
    FileUnderLock file;
    file.stamp = StampOf(path);
    if (!file.stamp.exists) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    RETURN_IF_FAILED(ReadPositionFile(path, file.contents));
    RETURN_IF_FAILED(ReadFileBytes(path, file.bytes));
    RETURN_IF_FAILED(CheckStoreInto(file.contents));
    // A file that the store's editor refuses, one that a rewrite could
    // damage, is refused whatever the edit.
    const std::string count = KeyText(file.contents.records.size());
    std::string edited;
    RETURN_IF_FAILED(EditPositionFile(file.bytes, {count.c_str(), "1", "", false}, edited));
    const HRESULT hr = edit(file, edited);
    if (hr != S_OK) return hr;
    if (edited == file.bytes) return S_FALSE;
    return WriteWholeFile(path, edited, file.stamp);
}

// Entry index (from 0) rewritten as value, through the store's own editor.
HRESULT RewriteEntry(const FileUnderLock& file, size_t index, const std::string& value,
                     std::string& edited) {
    const std::string count = KeyText(file.contents.records.size());
    const std::string key = KeyText(index + 1);
    return EditPositionFile(file.bytes, {count.c_str(), key.c_str(), value.c_str(), false}, edited);
}

// Each change of a deletion, in the order of the file.
struct Splice {
    size_t start;
    size_t end;
    std::string text;
};

}  // namespace

HRESULT RenamePosition(const char* path, const char* oldName, const char* newName) {
    if (!oldName || !newName || !IsStorableName(newName)) return E_INVALIDARG;
    return EditUnderLock(path, [&](const FileUnderLock& file, std::string& edited) -> HRESULT {
        const std::vector<MotorPosition>& records = file.contents.records;
        const size_t index = IndexOf(records, oldName);
        if (index == records.size()) return kNoSuchName;
        // Two entries of one name: only the first could be found.
        const size_t other = IndexOf(records, newName);
        if (other != records.size() && other != index) return kTaken;
        std::string value;
        if (!EntryValue(newName, records[index].number, value)) return E_INVALIDARG;
        return RewriteEntry(file, index, value, edited);
    });
}

HRESULT RenumberPosition(const char* path, const char* name, LONG number) {
    if (!name || !IsStorableSlot(number)) return E_INVALIDARG;
    return EditUnderLock(path, [&](const FileUnderLock& file, std::string& edited) -> HRESULT {
        const std::vector<MotorPosition>& records = file.contents.records;
        const size_t index = IndexOf(records, name);
        if (index == records.size()) return kNoSuchName;
        if (records[index].number == number) {
            edited = file.bytes;
            return S_OK;
        }
        // A number that another entry names, also one that the code page in
        // use reads otherwise, as a store's choice of a free number sees it.
        for (size_t i = 0; i < records.size(); ++i) {
            if (i != index && records[i].number == number) return kTaken;
        }
        const std::vector<LONG> named = NumbersInEntryLines(file.bytes);
        if (std::find(named.begin(), named.end(), number) != named.end()) return kTaken;
        // The name is written again as read: it must be one that the file
        // gives back as it stands.
        std::string value;
        if (!IsStorableName(records[index].name) ||
            !EntryValue(records[index].name, number, value)) {
            return kUnwritableName;
        }
        return RewriteEntry(file, index, value, edited);
    });
}

HRESULT DeletePosition(const char* path, const char* name) {
    if (!name) return E_INVALIDARG;
    return EditUnderLock(path, [&](const FileUnderLock& file, std::string& edited) -> HRESULT {
        const std::vector<MotorPosition>& records = file.contents.records;
        const size_t index = IndexOf(records, name);
        if (index == records.size()) return kNoSuchName;
        const LONG deleted = static_cast<LONG>(index) + 1;
        const LONG last = static_cast<LONG>(records.size());
        std::vector<Splice> splices;
        bool countSeen = false;
        bool deletedSeen = false;
        for (const PositionKeyLine& line : PositionKeyLines(file.bytes)) {
            if (line.number == 0 && !countSeen) {
                countSeen = true;
                splices.push_back({line.start, line.contentEnd, "0=" + KeyText(last - 1)});
            } else if (line.number == deleted) {
                // A second line of the key would come to light in its stead.
                if (deletedSeen) return kUnsafeFile;
                deletedSeen = true;
                splices.push_back({line.start, line.end, std::string()});
            } else if (line.number > deleted && line.number <= last) {
                // Every line of the key, so that a line hidden behind
                // another stays hidden behind it.
                splices.push_back({line.keyStart, line.keyEnd, std::to_string(line.number - 1)});
            }
        }
        // The lines must be those of the records: a file that the platform
        // reads otherwise than its lines stand is left alone.
        if (!countSeen || (!deletedSeen && records[index].name[0] != '\0')) return kUnsafeFile;
        size_t copied = 0;
        edited.clear();
        for (const Splice& splice : splices) {
            edited.append(file.bytes, copied, splice.start - copied);
            edited += splice.text;
            copied = splice.end;
        }
        edited.append(file.bytes, copied, std::string::npos);
        return S_OK;
    });
}

HRESULT CheckNewStore(const PositionFileContents& contents, const std::string& bytes) {
    RETURN_IF_FAILED(CheckStoreInto(contents));
    const size_t entries = contents.records.size();
    if (entries >= static_cast<size_t>(kMostEntriesRead)) return kStoreFull;
    // The new entry's key and count, through the store's own editor.
    const std::string next = KeyText(entries + 1);
    std::string edited;
    return EditPositionFile(bytes, {next.c_str(), next.c_str(), "New position,1", true}, edited);
}

}  // namespace sattuner
