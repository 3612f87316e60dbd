// Stands in for the host's "VersionInfo.dll": answers VI_GetStringValue
// from the environment, so each test chooses its own data sub-folder, and
// records every call with all its arguments (VersionInfoRecord.h).
//   SATTUNER_SIM_APPDATAPATH  the answer for "AppDataPath" (any text)
//   SATTUNER_SIM_VI_MODE      "normal" (default), "empty", "fail",
//                             "unterminated" (fills the whole buffer, no NUL)
// Built once with each calling convention; VERSIONINFO_STDCALL picks stdcall.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "HostContract.h"
#include "VersionInfoRecord.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Plain C only: the C++ runtime, linked into each load of the library,
// would keep memory of its own every time the plug-in loads it.
const char* Text(const char* text) { return text ? text : "(null)"; }

const char* BufferOnEntry(const char* buffer, int size) {
    if (!buffer) return "null";
    for (int i = 0; i < size; ++i) {
        if (buffer[i] != '\0') return "dirty";
    }
    return "zero";
}

void Record(const char* section, const char* key, const char* buffer, int size, BYTE flag) {
    char library[MAX_PATH] = {};
    GetModuleFileNameA(reinterpret_cast<HMODULE>(&__ImageBase), library, MAX_PATH);
    char line[2 * MAX_PATH + 1024];
    const int written =
        snprintf(line, sizeof line, "%s\t%.400s\t%.400s\t%s\t%d\t%u\n", library, Text(section),
                 Text(key), BufferOnEntry(buffer, size), size, static_cast<unsigned>(flag));
    if (written <= 0 || static_cast<size_t>(written) >= sizeof line) return;
    const size_t length = static_cast<size_t>(written);
    HANDLE mapping = OpenVersionInfoRecord();
    if (!mapping) return;
    auto* record = static_cast<VersionInfoRecord*>(
        MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(VersionInfoRecord)));
    if (record) {
        HANDLE lock = LockVersionInfoRecord();
        const size_t capacity = sizeof record->text;
        size_t used = static_cast<size_t>(record->length);
        // The oldest lines make room.
        while (used > 0 && used + length > capacity) {
            const char* end = static_cast<const char*>(memchr(record->text, '\n', used));
            const size_t drop = end ? static_cast<size_t>(end - record->text) + 1 : used;
            memmove(record->text, record->text + drop, used - drop);
            used -= drop;
        }
        memcpy(record->text + used, line, length);
        record->length = static_cast<LONG>(used + length);
        UnlockVersionInfoRecord(lock);
        UnmapViewOfFile(record);
    }
    CloseHandle(mapping);
}

}  // namespace

#if defined(VERSIONINFO_STDCALL)
#define VI_CONVENTION __stdcall
#else
#define VI_CONVENTION __cdecl
#endif

extern "C" LONG VI_CONVENTION VI_GetStringValue(const char* section, const char* key, char* buffer,
                                                int size, BYTE flag) {
    Record(section, key, buffer, size, flag);
    char mode[32] = "normal";
    GetEnvironmentVariableA("SATTUNER_SIM_VI_MODE", mode, sizeof mode);
    if (!buffer || size <= 0) return -1;
    if (strcmp(mode, "fail") == 0) return -1;
    if (strcmp(mode, "unterminated") == 0) {
        memset(buffer, 'U', static_cast<size_t>(size));
        return 0;
    }
    if (strcmp(mode, "empty") == 0) return 0;
    if (!section || !key || strcmp(section, contract::kVersionSection) != 0 ||
        strcmp(key, contract::kVersionKey) != 0) {
        return -1;
    }
    const DWORD length =
        GetEnvironmentVariableA("SATTUNER_SIM_APPDATAPATH", buffer, static_cast<DWORD>(size));
    if (length == 0 || length >= static_cast<DWORD>(size)) {
        buffer[0] = '\0';
        return -1;
    }
    return 0;
}
