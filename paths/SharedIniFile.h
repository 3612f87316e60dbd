// INI files that several hosts and plug-in objects use at once: a cheap
// test of whether a file changed, a lock that every process respects, the
// file's bytes read whole, and the profile functions' reads and writes in
// place for a file that others write in place too (a whole new file is put
// in place by FileWrite.h). Each waits out another program that holds the
// file open for a moment, within the one bound of the operation.
#pragma once

#include <windows.h>

#include <string>

namespace sattuner {

// The calling thread's last error as a result code; E_FAIL when it names none.
HRESULT LastError();

// How long one operation of the plug-in waits, in all, for files that other
// programs hold: every wait within the scope of this object, on this
// thread, shares its bound, also the waits of a nested scope (whose own
// bound can only be shorter). A wait outside any scope has a bound of its own.
inline constexpr ULONGLONG kHeldFileWaitMs = 10000;

class WaitDeadline {
public:
    explicit WaitDeadline(ULONGLONG boundMs = kHeldFileWaitMs);
    ~WaitDeadline();
    WaitDeadline(const WaitDeadline&) = delete;
    WaitDeadline& operator=(const WaitDeadline&) = delete;

    // The tick count at which the waits of this thread's scope stop.
    static ULONGLONG Current();

private:
    const WaitDeadline* outer_;
    ULONGLONG deadline_;
};

// Pauses between attempts on a held file: short at first, never long, and
// none once the operation's bound has passed.
class HeldFileBackoff {
public:
    HeldFileBackoff();
    // false once the bound has passed.
    bool Wait();

private:
    ULONGLONG deadline_;
    DWORD pause_ = 1;
};

// Another program has the file open without the sharing that we ask for.
bool ShutOut(DWORD error);
// The same for a replace: the platform refuses to rename over a file that
// is open, and says so as a denied access.
bool HeldAgainstReplace(DWORD error);

// Repeats attempt (true on success, else the reason in the last error)
// while held(reason) says that another program has the file open against
// it for now, within the operation's bound.
template <typename Held, typename Attempt>
HRESULT RetryWhileHeld(Held held, Attempt attempt) {
    HeldFileBackoff backoff;
    while (!attempt()) {
        const DWORD error = GetLastError();
        if (!held(error) || !backoff.Wait())
            return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
    }
    return S_OK;
}

// What tells one version of a file from the next: every write here gives
// the file a later last-write time than the one it replaced.
struct FileStamp {
    bool exists = false;
    ULONGLONG size = 0;
    FILETIME lastWrite = {};
};

bool operator==(const FileStamp& a, const FileStamp& b);

FileStamp StampOf(const char* path);

// Held while a file is read, decided on and written. The lock is the file
// "<file>.lock" beside it, opened without sharing and deleted on close, so
// it goes with the holder even when the holder's process dies. Waits a
// bounded time for another holder.
class IniFileLock {
public:
    explicit IniFileLock(const char* path);
    ~IniFileLock();
    IniFileLock(const IniFileLock&) = delete;
    IniFileLock& operator=(const IniFileLock&) = delete;

    // S_OK while held; otherwise why it could not be had.
    HRESULT Result() const { return result_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HRESULT result_ = E_FAIL;
};

// Held while the profile functions read a file: it is open for reading, so
// no other program can take it whole meanwhile, and a read that gives
// nothing means the file has nothing to give. Waits a bounded time for a
// program that holds it open against reading.
class IniFileReading {
public:
    explicit IniFileReading(const char* path);
    ~IniFileReading();
    IniFileReading(const IniFileReading&) = delete;
    IniFileReading& operator=(const IniFileReading&) = delete;

    // S_OK while held; S_FALSE when there is no such file; otherwise why it
    // could not be opened.
    HRESULT Result() const { return result_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HRESULT result_ = E_FAIL;
};

// The whole file, as it is on the disk; empty when there is none. Waits out,
// within the operation's bound, a program that holds it open against
// reading. ERROR_FILE_TOO_LARGE beyond 64 MiB.
HRESULT ReadFileBytes(const char* path, std::string& bytes);

// Tells the profile functions to forget what they keep of the file, so the
// next read sees it as it is on the disk.
void ForgetCachedIni(const char* path);

// One value as GetPrivateProfileStringA reads it, the empty text when the
// key or the file is missing. Fails only when the platform says the file
// stayed held open against reading beyond the bounded wait.
HRESULT ReadIniValue(const char* path, const char* section, const char* key, char* value,
                     DWORD size);

// One value written where it stands, as WritePrivateProfileStringA writes
// it; for a file that its owner and others write in the same way.
HRESULT WriteIniValueInPlace(const char* path, const char* section, const char* key,
                             const char* value);

// For the tests only: the write-th in-place write from now on (counted from
// 1) answers success without writing anything, as a write that the platform
// said it made and that never landed. 0 stops.
void LoseInPlaceWriteForTests(unsigned long write);

struct IniValue {
    const char* key;
    const char* value;
};

// Removes the copy that a whole-file write cut short left beside the file:
// whoever wrote it is gone, and the file never took its bytes.
HRESULT RemoveLeftoverCopy(const char* path);

}  // namespace sattuner
