#include "FileWrite.h"

#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sattuner {

namespace {

// Written in pieces, so that each piece's count is checked on its own.
constexpr DWORD kPieceSize = 64 * 1024;
// Room is reckoned in whole pages of the volume.
constexpr ULONGLONG kRoomUnit = 4096;
// What of the replaced file's attributes the copy takes on; a read-only
// file is never replaced, and a new file is always to be archived.
constexpr DWORD kCarriedAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr SECURITY_INFORMATION kCarriedSecurity =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

// What the tests asked to fail, and the steps counted since.
struct TestFaults {
    std::atomic<unsigned long> stepsTaken{0};
    std::atomic<unsigned long> failingStep{0};
    std::atomic<DWORD> failingError{ERROR_SUCCESS};
    std::atomic<ULONGLONG> freeSpaceLimit{~0ULL};
};

TestFaults& Faults() {
    static TestFaults faults;
    return faults;
}

// One step of a write: false, with the last error set, when the tests made
// this one fail.
bool StepAllowed() {
    TestFaults& faults = Faults();
    const unsigned long step = ++faults.stepsTaken;
    if (faults.failingStep.load() == 0 || step != faults.failingStep.load()) return true;
    SetLastError(faults.failingError.load());
    return false;
}

// What the replaced file carries beside its bytes, so that the copy that
// takes its place keeps it: a hidden file stays hidden, its access list,
// owner and creation time stay too. What the platform won't say is left to
// its defaults: that is no reason to keep a store from its file.
struct Carried {
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    bool created = false;  // creation holds the file's creation time
    FILETIME creation = {};
    std::vector<BYTE> security;
};

void ReadCarried(const char* path, Carried& carried) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return;
    if (data.dwFileAttributes & kCarriedAttributes) {
        carried.attributes = data.dwFileAttributes & kCarriedAttributes;
    }
    carried.created = true;
    carried.creation = data.ftCreationTime;
    DWORD size = 0;
    GetFileSecurityA(path, kCarriedSecurity, nullptr, 0, &size);
    if (size == 0) return;
    carried.security.resize(size);
    if (!GetFileSecurityA(path, kCarriedSecurity, carried.security.data(), size, &size)) {
        carried.security.clear();
    }
}

void CarrySecurity(const char* copy, Carried& carried) {
    if (carried.security.empty()) return;
    if (SetFileSecurityA(copy, kCarriedSecurity, carried.security.data())) return;
    // Another owner takes a privilege to give: the access list needs none.
    SetFileSecurityA(copy, DACL_SECURITY_INFORMATION, carried.security.data());
}

ULONGLONG TicksOf(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A last-write time after that of the file it replaces and after the copy's
// own, so that whoever tells versions apart by that time (our objects, a
// profile cache) sees a new one even within one clock tick; and the
// replaced file's creation time, when there was one.
bool StampAfter(HANDLE file, const FileStamp& replaced, const FILETIME* creation) {
    FILETIME own = {};
    FILETIME now = {};
    if (!GetFileTime(file, nullptr, nullptr, &own)) return false;
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = TicksOf(now);
    if (replaced.exists && ticks <= TicksOf(replaced.lastWrite)) {
        ticks = TicksOf(replaced.lastWrite) + 1;
    }
    if (ticks <= TicksOf(own)) ticks = TicksOf(own) + 1;
    FILETIME stamp;
    stamp.dwLowDateTime = static_cast<DWORD>(ticks);
    stamp.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return SetFileTime(file, creation, nullptr, &stamp) != FALSE;
}

// A write or a size that came out short without a reason of its own: the
// volume had no more room.
HRESULT ShortfallOr(HRESULT reason) {
    return reason == E_FAIL ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : reason;
}

HRESULT FillCopy(HANDLE file, const std::string& bytes, const FileStamp& replaced,
                 const FILETIME* creation) {
    size_t at = 0;
    while (at < bytes.size()) {
        const DWORD piece =
            bytes.size() - at < kPieceSize ? static_cast<DWORD>(bytes.size() - at) : kPieceSize;
        DWORD written = 0;
        SetLastError(ERROR_SUCCESS);
        if (!StepAllowed() || !WriteFile(file, bytes.data() + at, piece, &written, nullptr)) {
            return LastError();
        }
        if (written != piece) return ShortfallOr(LastError());
        at += piece;
    }
    if (!StepAllowed() || !StampAfter(file, replaced, creation)) return LastError();
    if (!StepAllowed() || !FlushFileBuffers(file)) return LastError();
    LARGE_INTEGER size = {};
    SetLastError(ERROR_SUCCESS);
    if (!StepAllowed() || !GetFileSizeEx(file, &size)) return LastError();
    if (static_cast<ULONGLONG>(size.QuadPart) != bytes.size()) {
        return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
    }
    return S_OK;
}

HRESULT PutInPlace(const char* copy, const char* path) {
    return RetryWhileHeld(HeldAgainstReplace, [&] {
        return StepAllowed() &&
               MoveFileExA(copy, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    });
}

}  // namespace

HRESULT CheckReplaceable(const char* path) {
    const HRESULT removed = RemoveLeftoverCopy(path);
    if (FAILED(removed)) return removed;
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }
    return S_OK;
}

HRESULT WriteWholeFile(const char* path, const std::string& bytes, const FileStamp& replaced) {
    char copy[MAX_PATH];
    const int length = path ? snprintf(copy, MAX_PATH, "%s.new", path) : -1;
    if (length <= 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    HRESULT hr = CheckReplaceable(path);
    if (FAILED(hr)) return hr;
    Carried carried;
    ReadCarried(path, carried);

    HANDLE file = INVALID_HANDLE_VALUE;
    if (StepAllowed()) {
        file = CreateFileA(copy, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           carried.attributes, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        hr = LastError();
        DeleteFileA(copy);
        return hr;
    }
    hr = FillCopy(file, bytes, replaced, carried.created ? &carried.creation : nullptr);
    CloseHandle(file);
    if (SUCCEEDED(hr)) {
        CarrySecurity(copy, carried);
        // One rename, never a step without the file: whoever reads it at any
        // moment finds the old one or the new one.
        hr = PutInPlace(copy, path);
    }
    if (FAILED(hr)) DeleteFileA(copy);
    return hr;
}

HRESULT CheckRoomFor(const char* path, ULONGLONG bytes) {
    char folder[MAX_PATH] = {};
    if (!path || strlen(path) >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // The folder the file is in, stepping over double-byte characters.
    lstrcpynA(folder, path, MAX_PATH);
    PathRemoveFileSpecA(folder);
    PathAddBackslashA(folder);
    ULARGE_INTEGER available = {};
    // A volume that can't say (a folder that is missing or no folder) is
    // left to the write itself, which answers why.
    if (!StepAllowed() || !GetDiskFreeSpaceExA(folder, &available, nullptr, nullptr)) {
        return S_FALSE;
    }
    const ULONGLONG limit = Faults().freeSpaceLimit.load();
    if (available.QuadPart > limit) available.QuadPart = limit;
    const ULONGLONG needed = (bytes + kRoomUnit - 1) / kRoomUnit * kRoomUnit;
    return available.QuadPart >= needed ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

void FailFileWriteStepForTests(unsigned long step, DWORD error) {
    TestFaults& faults = Faults();
    faults.failingError = error;
    faults.failingStep = step;
    faults.stepsTaken = 0;
}

void LimitFreeSpaceForTests(ULONGLONG bytes) { Faults().freeSpaceLimit = bytes; }

unsigned long FileWriteStepsTaken() { return Faults().stepsTaken.load(); }

}  // namespace sattuner
