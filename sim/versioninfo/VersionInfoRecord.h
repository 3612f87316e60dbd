// How the substitute "VersionInfo.dll" records its calls for the test kit to
// read back. The library is loaded and released around every call, so the
// record lives in a block of shared memory named after the process, which
// lasts while anyone holds it open: the test kit keeps it open, so the
// record survives between calls. The oldest lines go when it is full.
#pragma once

#include <windows.h>

#include <cstdio>

// Each line: library path, section, key, buffer, size, flag, separated by
// tabs. Section and key read "(null)" for a null pointer; the buffer reads
// "null", "zero" (all size bytes zero on entry) or "dirty".
struct VersionInfoRecord {
    LONG length;  // bytes of text in use
    char text[60 * 1024];
};

// The record's name for this process, and a handle to it (created empty
// when nobody holds it yet); null when it can't be had.
inline void VersionInfoRecordName(char (&name)[64]) {
    snprintf(name, sizeof name, "SatTunerSimVersionInfoCalls-%lu",
             static_cast<unsigned long>(GetCurrentProcessId()));
}
inline HANDLE OpenVersionInfoRecord() {
    char name[64];
    VersionInfoRecordName(name);
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                              sizeof(VersionInfoRecord), name);
}
// Held while the record is read or written.
inline HANDLE LockVersionInfoRecord() {
    char name[64];
    VersionInfoRecordName(name);
    char lock[80];
    snprintf(lock, sizeof lock, "%s-lock", name);
    HANDLE mutex = CreateMutexA(nullptr, FALSE, lock);
    if (mutex) WaitForSingleObject(mutex, INFINITE);
    return mutex;
}
inline void UnlockVersionInfoRecord(HANDLE mutex) {
    if (!mutex) return;
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}
