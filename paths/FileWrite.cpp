#include "FileWrite.h"

#include <shlwapi.h>

#include <atomic>
#include <cstdio>
#include <cstring>

namespace sattuner {

namespace {

// Written in pieces, so that each piece's count is checked on its own.
constexpr DWORD kPieceSize = 64 * 1024;
// Room is reckoned in whole pages of the volume.
constexpr ULONGLONG kRoomUnit = 4096;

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

ULONGLONG TicksOf(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A last-write time after that of the file it replaces and after the copy's
// own, so that whoever tells versions apart by that time (our objects, a
// profile cache) sees a new one even within one clock tick.
bool StampAfter(HANDLE file, const FileStamp& replaced) {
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
    return SetFileTime(file, nullptr, nullptr, &stamp) != FALSE;
}

// A write or a size that came out short without a reason of its own: the
// volume had no more room.
HRESULT ShortfallOr(HRESULT reason) {
    return reason == E_FAIL ? HRESULT_FROM_WIN32(ERROR_DISK_FULL) : reason;
}

HRESULT FillCopy(HANDLE file, const std::string& bytes, const FileStamp& replaced) {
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
    if (!StepAllowed() || !StampAfter(file, replaced)) return LastError();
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

HRESULT WriteWholeFile(const char* path, const std::string& bytes, const FileStamp& replaced) {
    char copy[MAX_PATH];
    const int length = path ? snprintf(copy, MAX_PATH, "%s.new", path) : -1;
    if (length <= 0 || length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    HRESULT hr = RemoveLeftoverCopy(path);
    if (FAILED(hr)) return hr;
    // A file the user made read-only, or a folder in its place: nothing to
    // gain by waiting, and a replace must not override the user.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
    }

    HANDLE file = INVALID_HANDLE_VALUE;
    if (StepAllowed()) {
        file = CreateFileA(copy, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        hr = LastError();
        DeleteFileA(copy);
        return hr;
    }
    hr = FillCopy(file, bytes, replaced);
    CloseHandle(file);
    if (SUCCEEDED(hr)) hr = PutInPlace(copy, path);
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
