// The named motor positions: loaded once from "MotorPosition.ini" when the
// object is made, written through on every successful store.
#include <shlwapi.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "DataPath.h"
#include "DiseqcControlBase.h"

namespace sattuner {

namespace {

constexpr char kPositionFile[] = "MotorPosition.ini";
constexpr char kSection[] = "Position";
constexpr char kCountKey[] = "0";
constexpr LONG kHighestSlot = 127;
// A damaged count must not stall the host: more entries than this are
// never read.
constexpr LONG kMostEntriesRead = 10000;

// Only A to Z are matched regardless of case; every other byte exactly, so
// the answer never depends on the machine's locale.
bool SameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The second byte of a double-byte character is no letter, whatever
        // its value: two such characters match only byte for byte.
        if (IsDBCSLeadByte(static_cast<BYTE>(*a)) && a[1] != '\0') {
            if (a[0] != b[0] || a[1] != b[1]) return false;
            ++a;
            ++b;
            continue;
        }
        char ca = *a;
        char cb = *b;
        if (ca >= 'a' && ca <= 'z') ca = static_cast<char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<char>(cb - 'a' + 'A');
        if (ca != cb) return false;
        if (ca == '\0') return true;
    }
}

// The positioner message carries the number in one byte; another number's
// low byte would name a different slot.
bool FitsSlotByte(LONG number) { return number >= 0 && number <= 255; }

void KeyText(char (&key)[16], size_t index) {
    snprintf(key, sizeof key, "%d", static_cast<int>(index));
}

}  // namespace

void ParsePositionEntry(const char* value, MotorPosition& record) {
    const char* comma = strchr(value, ',');
    const size_t nameLength = comma ? static_cast<size_t>(comma - value) : strlen(value);
    const size_t kept = nameLength < kPositionNameSize - 1 ? nameLength : kPositionNameSize - 1;
    memcpy(record.name, value, kept);
    record.name[kept] = '\0';
    record.number = StrToIntA(comma ? comma + 1 : value);
}

CDiseqcControlBase::CDiseqcControlBase() {
    ResolveDataPath(iniPath, MAX_PATH, kPositionFile);
    LoadPositions();
}

void CDiseqcControlBase::LoadPositions() {
    if (iniPath[0] == '\0' || !PathFileExistsA(iniPath)) return;
    LONG count = static_cast<LONG>(GetPrivateProfileIntA(kSection, kCountKey, 0, iniPath));
    if (count <= 0) return;
    if (count > kMostEntriesRead) count = kMostEntriesRead;
    positions.reserve(static_cast<size_t>(count));
    for (LONG k = 1; k <= count; ++k) {
        char key[16];
        KeyText(key, static_cast<size_t>(k));
        char value[MAX_PATH] = {};
        GetPrivateProfileStringA(kSection, key, "", value, MAX_PATH, iniPath);
        MotorPosition record = {};
        ParsePositionEntry(value, record);
        positions.push_back(record);
    }
}

LONG CDiseqcControlBase::FindFreeNumber() const {
    bool used[kHighestSlot + 1] = {};
    for (const MotorPosition& record : positions) {
        if (record.number >= 1 && record.number <= kHighestSlot) used[record.number] = true;
    }
    for (LONG number = 1; number <= kHighestSlot; ++number) {
        if (!used[number]) return number;
    }
    return positions.back().number;  // every slot taken: the last one is reused
}

const MotorPosition* CDiseqcControlBase::FindByName(const char* positionName) const {
    for (const MotorPosition& record : positions) {
        if (SameName(record.name, positionName)) return &record;
    }
    return nullptr;
}

HRESULT CDiseqcControlBase::DriveTo(LONG number) {
    if (!FitsSlotByte(number)) return E_INVALIDARG;
    return PositionerCommand(POSITIONER_GOTO, static_cast<BYTE>(number), 0);
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::SendDiseqcMessage(const BYTE*, ULONG, ULONG, ULONG) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::PositionerCommand(ULONG, BYTE, BYTE) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetCapability(LONG*) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetPositionCount(LONG* count) {
    if (!count) return E_INVALIDARG;
    *count = static_cast<LONG>(positions.size());
    return S_OK;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GetPositionName(ULONG index, char* buffer,
                                                              ULONG size) {
    if (!buffer) return E_INVALIDARG;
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
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GotoPositionByName(const char* positionName) {
    if (!positionName) return E_INVALIDARG;
    const MotorPosition* record = FindByName(positionName);
    if (!record) return E_FAIL;
    return DriveTo(record->number);
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::GotoPosition(LONG number) {
    for (const MotorPosition& record : positions) {
        if (record.number == number) return DriveTo(number);
    }
    return E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::FindPosition(const char* positionName, LONG* number) {
    if (!positionName || !number) return E_INVALIDARG;
    const MotorPosition* record = FindByName(positionName);
    *number = record ? record->number : 0;
    return record ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE CDiseqcControlBase::StorePosition(const char* positionName) {
    if (!positionName) return E_INVALIDARG;
    // A line break would split the entry's line and damage the file.
    if (strpbrk(positionName, "\r\n")) return E_INVALIDARG;
    const size_t nameLength = strlen(positionName);
    if (nameLength >= kPositionNameSize) return E_INVALIDARG;

    // A name stored again keeps its own slot, so memory, file and positioner agree.
    size_t entry = positions.size();
    for (size_t i = positions.size(); i-- > 0;) {
        if (SameName(positions[i].name, positionName)) {
            entry = i;
            break;
        }
    }
    const bool isNew = entry == positions.size();
    const LONG number = isNew ? FindFreeNumber() : positions[entry].number;
    if (!FitsSlotByte(number)) return E_INVALIDARG;

    char value[MAX_PATH + 16];
    const int valueLength =
        snprintf(value, sizeof value, "%s,%d", positionName, static_cast<int>(number));
    if (valueLength < 0 || valueLength > static_cast<int>(kPositionNameSize - 1)) {
        return E_INVALIDARG;  // the entry could not be read back whole
    }

    if (isNew && positions.size() == positions.capacity()) {
        try {
            positions.reserve(positions.size() * 2 + 8);  // before the dish is told anything
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    const HRESULT hr = PositionerCommand(POSITIONER_STORE, static_cast<BYTE>(number), 0);
    if (FAILED(hr)) return hr;

    if (isNew) {
        MotorPosition record = {};
        record.number = number;
        memcpy(record.name, positionName, nameLength + 1);
        positions.push_back(record);
    }
    if (iniPath[0] == '\0') return hr;
    char key[16];
    KeyText(key, entry + 1);
    char count[16];
    KeyText(count, positions.size());
    // Entry before count: a write cut short leaves a stray key above the
    // count, never a count that points at a missing entry.
    WritePrivateProfileStringA(kSection, key, value, iniPath);
    WritePrivateProfileStringA(kSection, kCountKey, count, iniPath);
    return hr;
}

}  // namespace sattuner
