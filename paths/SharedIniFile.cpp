#include "SharedIniFile.h"

#include <atomic>
#include <cstdio>

namespace sattuner {

namespace {

constexpr DWORD kLongestPauseMs = 16;
// A file larger than this is not read whole.
constexpr LONGLONG kLargestFileRead = 64LL * 1024 * 1024;

// The in-place writes the tests asked to lose, and those made since.
struct LostWrite {
    std::atomic<unsigned long> lost{0};
    std::atomic<unsigned long> made{0};
};

LostWrite& LostWriteForTests() {
    static LostWrite lostWrite;
    return lostWrite;
}

// The innermost scope of this thread's operation, if any.
const WaitDeadline*& CurrentDeadline() {
    thread_local const WaitDeadline* current = nullptr;
    return current;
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

}  // namespace

WaitDeadline::WaitDeadline(ULONGLONG boundMs)
    : outer_(CurrentDeadline()), deadline_(GetTickCount64() + boundMs) {
    if (outer_ && outer_->deadline_ < deadline_) deadline_ = outer_->deadline_;
    CurrentDeadline() = this;
}

WaitDeadline::~WaitDeadline() { CurrentDeadline() = outer_; }

ULONGLONG WaitDeadline::Current() {
    const WaitDeadline* current = CurrentDeadline();
    return current ? current->deadline_ : GetTickCount64() + kHeldFileWaitMs;
}

HeldFileBackoff::HeldFileBackoff() : deadline_(WaitDeadline::Current()) {}

bool HeldFileBackoff::Wait() {
    if (GetTickCount64() >= deadline_) return false;
    Sleep(pause_);
    if (pause_ < kLongestPauseMs) pause_ *= 2;
    return true;
}

bool ShutOut(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

bool HeldAgainstReplace(DWORD error) { return ShutOut(error) || error == ERROR_ACCESS_DENIED; }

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

HRESULT ReadFileBytes(const char* path, std::string& bytes) {
    bytes.clear();
    HANDLE file = INVALID_HANDLE_VALUE;
    HeldFileBackoff backoff;
    for (;;) {
        file =
            CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) break;
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return S_OK;
        if (!ShutOut(error) || !backoff.Wait()) return LastError();
    }
    LARGE_INTEGER size = {};
    HRESULT hr = GetFileSizeEx(file, &size) ? S_OK : LastError();
    if (SUCCEEDED(hr) && size.QuadPart > kLargestFileRead) {
        hr = HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    if (SUCCEEDED(hr)) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t at = 0;
        while (SUCCEEDED(hr) && at < bytes.size()) {
            DWORD got = 0;
            if (!ReadFile(file, &bytes[at], static_cast<DWORD>(bytes.size() - at), &got, nullptr)) {
                hr = LastError();
            } else if (got == 0) {
                bytes.resize(at);  // cut short meanwhile by a program that writes in place
            }
            at += got;
        }
    }
    CloseHandle(file);
    if (FAILED(hr)) bytes.clear();
    return hr;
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
    LostWrite& lostWrite = LostWriteForTests();
    const unsigned long write = ++lostWrite.made;
    if (lostWrite.lost.load() != 0 && write == lostWrite.lost.load()) return S_OK;
    return RetryWhileHeld(
        ShutOut, [&] { return WritePrivateProfileStringA(section, key, value, path) != FALSE; });
}

void LoseInPlaceWriteForTests(unsigned long write) {
    LostWrite& lostWrite = LostWriteForTests();
    lostWrite.lost = write;
    lostWrite.made = 0;
}

HRESULT RemoveLeftoverCopy(const char* path) {
    char copy[MAX_PATH];
    if (!path || !Beside(copy, path, ".new")) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    if (!DeleteFileA(copy) && GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
    return S_OK;
}

}  // namespace sattuner
