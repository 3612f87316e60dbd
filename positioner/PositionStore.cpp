// The named motor positions, kept in "MotorPosition.ini". Other objects and
// other programs share the file: every operation starts from the file as it
// is now, and a store decides and writes under the file's lock.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "ComResult.h"
#include "DataPath.h"
#include "DiseqcControlBase.h"
#include "FileWrite.h"
#include "PositionFile.h"
#include "PositionRules.h"
#include "SharedIniFile.h"

namespace sattuner {

namespace {

constexpr char kPositionFile[] = "MotorPosition.ini";
constexpr LONG kHighestSlot = 127;
// A store that would write beyond the entries a load reads.
const HRESULT kStoreFull = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);

void KeyText(char (&key)[16], size_t index) {
    snprintf(key, sizeof key, "%d", static_cast<int>(index));
}

// The lowest number from 1 to 127 that is among none of the numbers given.
LONG LowestFreeNumber(const bool (&used)[kHighestSlot + 1]) {
    for (LONG number = 1; number <= kHighestSlot; ++number) {
        if (!used[number]) return number;
    }
    return 0;
}

// The number a new name takes: the lowest that no record has and no entry
// line of the file names as its bytes stand, since a line that the code page
// in use reads without its number still holds one of the positioner's
// positions; failing that, the lowest no record has; with every slot taken,
// the last record's, which is reused.
LONG FreeNumberIn(const std::vector<MotorPosition>& records, const std::string& bytes) {
    bool used[kHighestSlot + 1] = {};
    for (const MotorPosition& record : records) {
        if (record.number >= 1 && record.number <= kHighestSlot) used[record.number] = true;
    }
    bool named[kHighestSlot + 1] = {};
    memcpy(named, used, sizeof used);
    for (const LONG number : NumbersInEntryLines(bytes)) {
        if (number >= 1 && number <= kHighestSlot) named[number] = true;
    }
    if (const LONG number = LowestFreeNumber(named)) return number;
    if (const LONG number = LowestFreeNumber(used)) return number;
    return records.back().number;
}

}  // namespace

CDiseqcControlBase::CDiseqcControlBase(ObjectLock& lock) : objectLock(lock) {
    ResolveDataPath(iniPath, MAX_PATH, kPositionFile);
    // Making the object never waits: a file that can't be read now is read
    // by the next operation that needs it.
    const WaitDeadline noWait(0);
    LoadPositions();
}

HRESULT CDiseqcControlBase::LoadPositions() {
    if (iniPath[0] == '\0') return S_OK;
    const FileStamp stamp = StampOf(iniPath);
    if (stamp == loadedStamp) return S_OK;
    PositionFileContents contents;
    if (stamp.exists) RETURN_IF_FAILED(ReadPositionFile(iniPath, contents));
    positions.swap(contents.records);
    fileCount = contents.count;
    loadedStamp = stamp;
    return S_OK;
}

const MotorPosition* CDiseqcControlBase::FindByName(const char* positionName) const {
    for (const MotorPosition& record : positions) {
        if (SamePositionName(record.name, positionName)) return &record;
    }
    return nullptr;
}

HRESULT CDiseqcControlBase::DriveTo(LONG number) {
    // Another number's low byte would name a different slot, and 0 (an entry
    // without a usable number) would send the dish to its reference.
    if (!IsStorableSlot(number)) return E_INVALIDARG;
    return GotoSlot(static_cast<BYTE>(number));
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::SendDiseqcMessage(const BYTE*, ULONG, ULONG,
                                                                ULONG) noexcept {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::PositionerCommand(ULONG, BYTE, BYTE) noexcept {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetCapability(LONG*) noexcept { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetPositionCount(LONG* count) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!count) return E_INVALIDARG;
        const WaitDeadline deadline;
        RETURN_IF_FAILED(LoadPositions());
        *count = static_cast<LONG>(positions.size());
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetPositionName(ULONG index, char* buffer,
                                                              ULONG size) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!buffer) return E_INVALIDARG;
        const WaitDeadline deadline;
        RETURN_IF_FAILED(LoadPositions());
        if (index >= positions.size()) return E_OUTOFMEMORY;
        const char* text = positions[index].name;
        const size_t needed = strlen(text) + 1;
        if (size < needed) {
            if (size > 0) buffer[0] = '\0';
            return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
        }
        memcpy(buffer, text, needed);
        memset(buffer + needed, 0, size - needed);
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE
CDiseqcControlBase::GotoPositionByName(const char* positionName) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "GotoPositionByName", positionName);
        if (!positionName) return E_INVALIDARG;
        const WaitDeadline deadline;
        RETURN_IF_FAILED(LoadPositions());
        const MotorPosition* record = FindByName(positionName);
        if (!record) return E_FAIL;
        return DriveTo(record->number);
    });
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GotoPosition(LONG number) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const WaitDeadline deadline;
        RETURN_IF_FAILED(LoadPositions());
        for (const MotorPosition& record : positions) {
            if (record.number == number) return DriveTo(number);
        }
        return E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::FindPosition(const char* positionName,
                                                           LONG* number) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!positionName || !number) return E_INVALIDARG;
        const WaitDeadline deadline;
        RETURN_IF_FAILED(LoadPositions());
        const MotorPosition* record = FindByName(positionName);
        *number = record ? record->number : 0;
        return record ? S_OK : E_FAIL;
    });
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::StorePosition(const char* positionName) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "StorePosition", positionName);
        if (!positionName || !IsStorableName(positionName)) return E_INVALIDARG;
        // A position kept nowhere would be gone at the next start.
        if (iniPath[0] == '\0') return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
        // One bound for every wait of the store: the lock, the reads, the replace.
        const WaitDeadline deadline;
        // Key and number are chosen over the file as it is, and no other
        // store comes between that choice and the write.
        IniFileLock fileLock(iniPath);
        RETURN_IF_FAILED(fileLock.Result());
        return StoreUnderLock(positionName);
    });
}

HRESULT CDiseqcControlBase::StoreUnderLock(const char* positionName) {
    // Every refusal that needs no positioner comes before the positioner is
    // told anything: a file that can't be replaced (read-only, a folder in
    // its place, a copy beside it that won't go) is refused here, one that
    // a rewrite could damage below.
    RETURN_IF_FAILED(CheckReplaceable(iniPath));
    // Never a number from a list older than the file: another writer's
    // change may have left its time and size as they were. The list is the
    // file's as the platform reads it; the copy is made from its bytes.
    const FileStamp stamp = StampOf(iniPath);
    PositionFileContents contents;
    std::string old;
    if (stamp.exists) {
        RETURN_IF_FAILED(ReadPositionFile(iniPath, contents));
        RETURN_IF_FAILED(ReadFileBytes(iniPath, old));
    }
    positions.swap(contents.records);
    fileCount = contents.count;
    loadedStamp = stamp;
    RETURN_IF_FAILED(CheckStoreInto(contents));

    // A name stored again updates its first entry, the one that the lookups
    // and the gotos use, so the name leads to what was stored.
    size_t entry = positions.size();
    for (size_t i = 0; i < positions.size(); ++i) {
        if (SamePositionName(positions[i].name, positionName)) {
            entry = i;
            break;
        }
    }
    const bool isNew = entry == positions.size();
    // One more would be beyond what the next load reads.
    if (isNew && positions.size() >= static_cast<size_t>(kMostEntriesRead)) return kStoreFull;
    // A name stored again keeps its own slot, so memory, file and positioner
    // agree; one stored under a number the positioner can't store (a
    // hand-edited entry without one reads as 0) takes a free slot, as a new
    // name does.
    const bool keepsNumber = !isNew && IsStorableSlot(positions[entry].number);
    const LONG number = keepsNumber ? positions[entry].number : FreeNumberIn(positions, old);
    if (!IsStorableSlot(number)) return E_INVALIDARG;

    char value[MAX_PATH + 16];
    const int valueLength =
        snprintf(value, sizeof value, "%s,%d", positionName, static_cast<int>(number));
    if (valueLength < 0 || valueLength > static_cast<int>(kPositionNameSize - 1)) {
        return E_INVALIDARG;  // the entry could not be read back whole
    }
    const size_t count = isNew ? positions.size() + 1 : positions.size();
    char key[16];
    KeyText(key, entry + 1);
    char countText[16];
    KeyText(countText, count);
    // The new file is made before the dish is told anything, so that a file
    // that can't be rewritten is refused with nothing sent.
    std::string edited;
    RETURN_IF_FAILED(EditPositionFile(old, {countText, key, value, isNew}, edited));
    if (isNew && positions.size() == positions.capacity()) {
        positions.reserve(positions.size() * 2 + 8);
    }

    const HRESULT hr = PositionerCommand(POSITIONER_STORE, static_cast<BYTE>(number), 0);
    if (FAILED(hr)) return hr;

    const HRESULT written = WriteWholeFile(iniPath, edited, stamp);
    // The list stays as the file is; the positioner has the position, but
    // no name leads to it.
    if (FAILED(written)) return written;
    loadedStamp = StampOf(iniPath);  // our own write: nothing to load again
    fileCount = static_cast<LONG>(count);
    if (isNew) positions.push_back(MotorPosition{});
    // The record as the file now holds it: its name and its number.
    positions[entry].number = number;
    memcpy(positions[entry].name, positionName, strlen(positionName) + 1);
    return hr;
}

}  // namespace sattuner
