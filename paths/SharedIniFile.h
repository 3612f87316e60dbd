// INI files that several hosts and plug-in objects use at once: a cheap
// test of whether a file changed, a lock that every process respects, a
// write that puts a whole new file in place, so that a crash at any moment
// leaves the old file or the new one, never a cut one, and the profile
// functions' reads and writes in place for a file that others write in
// place too. Each waits out, for a bounded time, another program that holds
// the file open for a moment.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace sattuner {

// The calling thread's last error as a result code; E_FAIL when it names none.
HRESULT LastError();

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

struct IniValue {
    const char* key;
    const char* value;
};

// Writes the values, in order, into one section of the file: the platform's
// profile writer fills a copy beside the file ("<file>.new"), which then
// replaces the file in one step. Every other section and key is kept as the
// profile writer keeps them. The caller holds an IniFileLock on path. On
// failure the file is as it was and no copy is left.
HRESULT WriteIniValues(const char* path, const char* section,
                       std::initializer_list<IniValue> values);

// Removes the copy that a whole-file write cut short left beside the file:
// whoever wrote it is gone, and the file never took its bytes.
HRESULT RemoveLeftoverCopy(const char* path);

}  // namespace sattuner
