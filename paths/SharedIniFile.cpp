#include "SharedIniFile.h"

#include <cstdio>

namespace sattuner {

namespace {

// How long a caller waits for another holder of the lock, and for a
// program that holds one of the files open: the lock's holder may be
// telling the positioner to store, and waiting out a reader of its own.
constexpr ULONGLONG kHeldWaitMs = 10000;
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

// Repeats attempt (true on success, else the reason in the last error)
// while held(reason) says that another program has the file open against
// it for now, for at most the bounded wait.
template <typename Held, typename Attempt>
HRESULT RetryWhileHeld(Held held, Attempt attempt) {
    Backoff backoff(kHeldWaitMs);
    while (!attempt()) {
        const DWORD error = GetLastError();
        if (!held(error) || !backoff.Wait())
            return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

// Another program has the file open without the sharing that we ask for.
bool ShutOut(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The same for a replace: the platform refuses to rename over a file that
// is open, and says so as a denied access.
bool HeldAgainstReplace(DWORD error) { return ShutOut(error) || error == ERROR_ACCESS_DENIED; }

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
    return RetryWhileHeld(ShutOut, [&] { return CopyFileA(path, copy, TRUE) != FALSE; });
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
    return RetryWhileHeld(HeldAgainstReplace, [&] {
        return MoveFileExA(copy, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
    });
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
    result_ = RetryWhileHeld(
        [&](DWORD error) { return LockHeldByAnother(lockPath, error); },
        [&] {
            handle_ = CreateFileA(lockPath, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            return handle_ != INVALID_HANDLE_VALUE;
        });
}

IniFileLock::~IniFileLock() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

IniFileReading::IniFileReading(const char* path) {
    const HRESULT opened = RetryWhileHeld(ShutOut, [&] {
        // Every sharing granted: a reader of ours never shuts out another.
        handle_ =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle_ != INVALID_HANDLE_VALUE;
    });
    const bool missing = opened == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
                         opened == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    result_ = missing ? S_FALSE : opened;
}

IniFileReading::~IniFileReading() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

void ForgetCachedIni(const char* path) {
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, path);
}

HRESULT ReadIniValue(const char* path, const char* section, const char* key, char* value,
                     DWORD size) {
    // The profile functions answer a file they can't open with the
    // default; only the last error tells why.
    return RetryWhileHeld(ShutOut, [&] {
        SetLastError(ERROR_SUCCESS);
        GetPrivateProfileStringA(section, key, "", value, size, path);
        return !ShutOut(GetLastError());
    });
}

HRESULT WriteIniValueInPlace(const char* path, const char* section, const char* key,
                             const char* value) {
    return RetryWhileHeld(
        ShutOut, [&] { return WritePrivateProfileStringA(section, key, value, path) != FALSE; });
}

HRESULT RemoveLeftoverCopy(const char* path) {
    char copy[MAX_PATH];
    if (!path || !Beside(copy, path, ".new")) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!DeleteFileA(copy) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
    return S_OK;
}

HRESULT WriteIniValues(const char* path, const char* section,
                       std::initializer_list<IniValue> values) {
    char copy[MAX_PATH];
    if (!path || !Beside(copy, path, ".new")) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    HRESULT hr = RemoveLeftoverCopy(path);
    if (FAILED(hr)) return hr;

    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
        return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);  // nothing to gain by trying again
    }
    const FileStamp current = StampOf(path);
    hr = FillCopy(path, copy, current, section, values);
    if (SUCCEEDED(hr)) hr = PutInPlace(copy, path);
    if (FAILED(hr)) DeleteFileA(copy);
    return hr;
}

}  // namespace sattuner
