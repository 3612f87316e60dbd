// Stands in for the host's "VersionInfo.dll": answers VI_GetStringValue
// from the environment, so each test chooses its own data sub-folder.
//   SATTUNER_SIM_APPDATAPATH  the answer for "AppDataPath" (any text)
//   SATTUNER_SIM_VI_MODE      "normal" (default), "empty", "fail",
//                             "unterminated" (fills the whole buffer, no NUL)
// Built once with each calling convention; VERSIONINFO_STDCALL picks stdcall.
#include <windows.h>

#include <cstring>

#if defined(VERSIONINFO_STDCALL)
#define VI_CONVENTION __stdcall
#else
#define VI_CONVENTION __cdecl
#endif

extern "C" LONG VI_CONVENTION VI_GetStringValue(const char* section, const char* key, char* buffer,
                                                int size, BYTE /*flag*/) {
    char mode[32] = "normal";
    GetEnvironmentVariableA("SATTUNER_SIM_VI_MODE", mode, sizeof mode);
    if (!buffer || size <= 0) return -1;
    if (strcmp(mode, "fail") == 0) return -1;
    if (strcmp(mode, "unterminated") == 0) {
        memset(buffer, 'U', static_cast<size_t>(size));
        return 0;
    }
    if (strcmp(mode, "empty") == 0) return 0;
    if (!section || !key || strcmp(section, "VersionInfo") != 0 ||
        strcmp(key, "AppDataPath") != 0) {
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
