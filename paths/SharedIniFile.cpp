#include "SharedIniFile.h"

#include <cstdio>

namespace sattuner {

namespace {

// How long a caller waits for another holder of the lock: it may be telling
// the positioner to store, and waiting out a reader of its own.
constexpr ULONGLONG kLockWaitMs = 10000;
// How long a replace is tried while a reader holds the file open without
// delete sharing (the profile functions hold it so for a moment per call).
constexpr ULONGLONG kReplaceWaitMs = 1000;
constexpr DWORD kLongestPauseMs = 16;

// Pauses between attempts: short at first, never long, and no more once
// the bound has passed.
class Backoff {
public:
    explicit Backoff(ULONGLONG boundMs) : deadline_(GetTickCount64() + boundMs) {}

    bool Wait() {
        if (GetTickCount64() >= deadline_) return false;
        Sleep(pause_);
        if (pause_ < kLongestPauseMs) pause_ *= 2;
        return true;
    }

private:
    ULONGLONG deadline_;
    DWORD pause_ = 1;
};

// Another process has the file open in a way that refuses us for now.
bool HeldOpen(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED;
}

bool Beside(char (&out)[MAX_PATH], const char* path, const char* suffix) {
    const int length = snprintf(out, MAX_PATH, "%s%s", path, suffix);
    return length > 0 && length < MAX_PATH;
}

ULONGLONG TicksOf(const FILETIME& time) {
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// A lock file we were denied: its holder is closing it yet, or we may not
// make files in that folder at all.
bool LockHeldByAnother(const char* lockPath, DWORD error) {
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) return true;
    if (error != ERROR_ACCESS_DENIED) return false;
    if (GetFileAttributesA(lockPath) != INVALID_FILE_ATTRIBUTES) return true;
    return GetLastError() != ERROR_FILE_NOT_FOUND;
}

HRESULT CopyForWriting(const char* path, const char* copy) {
    Backoff backoff(kReplaceWaitMs);
    while (!CopyFileA(path, copy, TRUE)) {
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return LastError();
        if (!backoff.Wait()) return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

// Gives the filled copy a last-write time after that of the file it replaces
// and after its own, so that whoever tells versions apart by that time (our
// objects, a profile cache) sees a new one even within one clock tick; then
// puts its bytes on the disk.
HRESULT Seal(const char* copy, const FileStamp& replaced) {
    HANDLE file = CreateFileA(copy, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError();
    FILETIME own = {};
    FILETIME now = {};
    GetFileTime(file, nullptr, nullptr, &own);
    GetSystemTimeAsFileTime(&now);
    ULONGLONG ticks = TicksOf(now);
    if (replaced.exists && ticks <= TicksOf(replaced.lastWrite)) {
        ticks = TicksOf(replaced.lastWrite) + 1;
    }
    if (ticks <= TicksOf(own)) ticks = TicksOf(own) + 1;
    FILETIME stamp;
    stamp.dwLowDateTime = static_cast<DWORD>(ticks);
    stamp.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    const bool sealed = SetFileTime(file, nullptr, nullptr, &stamp) && FlushFileBuffers(file);
    const HRESULT hr = sealed ? S_OK : LastError();
    CloseHandle(file);
    return hr;
}

HRESULT PutInPlace(const char* copy, const char* path) {
    Backoff backoff(kReplaceWaitMs);
    while (!MoveFileExA(copy, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (!HeldOpen(error) || !backoff.Wait()) return HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

HRESULT FillCopy(const char* path, const char* copy, const FileStamp& current, const char* section,
                 std::initializer_list<IniValue> values) {
    if (current.exists) {
        const HRESULT hr = CopyForWriting(path, copy);
        if (FAILED(hr)) return hr;
    }
    for (const IniValue& value : values) {
        if (!WritePrivateProfileStringA(section, value.key, value.value, copy)) return LastError();
    }
    return Seal(copy, current);
}

}  // namespace

HRESULT LastError() {
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

bool operator==(const FileStamp& a, const FileStamp& b) {
    if (a.exists != b.exists) return false;
    if (!a.exists) return true;
    return a.size == b.size && TicksOf(a.lastWrite) == TicksOf(b.lastWrite);
}

FileStamp StampOf(const char* path) {
    FileStamp stamp;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!path || !GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return stamp;
    stamp.exists = true;
    stamp.size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = data.ftLastWriteTime;
    return stamp;
}

IniFileLock::IniFileLock(const char* path) {
    char lockPath[MAX_PATH];
    if (!path || !Beside(lockPath, path, ".lock")) {
        result_ = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        return;
    }
    Backoff backoff(kLockWaitMs);
    for (;;) {
        handle_ = CreateFileA(lockPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (handle_ != INVALID_HANDLE_VALUE) {
            result_ = S_OK;
            return;
        }
        const DWORD error = GetLastError();
        if (!LockHeldByAnother(lockPath, error) || !backoff.Wait()) {
            result_ = HRESULT_FROM_WIN32(error);
            return;
        }
    }
}

IniFileLock::~IniFileLock() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

HRESULT WriteIniValues(const char* path, const char* section,
                       std::initializer_list<IniValue> values) {
    char copy[MAX_PATH];
    if (!path || !Beside(copy, path, ".new")) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    // A copy left by a write that was cut short: whoever held the lock then
    // is gone, and the file never took its bytes.
    if (!DeleteFileA(copy) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();

    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);  // nothing to gain by trying again
    }
    const FileStamp current = StampOf(path);
    HRESULT hr = FillCopy(path, copy, current, section, values);
    if (SUCCEEDED(hr)) hr = PutInPlace(copy, path);
    if (FAILED(hr)) DeleteFileA(copy);
    return hr;
}

}  // namespace sattuner
