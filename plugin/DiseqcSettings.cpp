#include "DiseqcSettings.h"

#include <shlwapi.h>

#include <cstring>

namespace sattuner {

namespace {

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr char kSection[] = "DiSEqC";
constexpr ULONG kMostRepeats = 3;
constexpr ULONG kLongestPauseMs = 500;
// A change the user makes is seen within this time.
constexpr ULONGLONG kLookAgainMs = 1000;

// A whole decimal number from 0 to most; anything else (no digits, a sign,
// trailing text, too large) is the default.
ULONG ReadSetting(const char* path, const char* key, ULONG most, ULONG byDefault) {
    char text[16] = {};
    const DWORD length = GetPrivateProfileStringA(kSection, key, "", text, sizeof text, path);
    if (length == 0 || length >= sizeof text - 1) return byDefault;
    ULONG value = 0;
    for (DWORD i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') return byDefault;
        value = value * 10 + static_cast<ULONG>(text[i] - '0');
        if (value > most) return byDefault;
    }
    return value;
}

}  // namespace

DiseqcSettingsFile::DiseqcSettingsFile(const char* positionFile) {
    if (!positionFile || positionFile[0] == '\0' || strlen(positionFile) >= MAX_PATH) return;
    memcpy(path, positionFile, strlen(positionFile) + 1);
    PathRemoveFileSpecA(path);
    if (!PathAppendA(path, kSettingsFile)) path[0] = '\0';
}

const DiseqcSettings& DiseqcSettingsFile::Current() {
    if (path[0] == '\0') return settings;
    const ULONGLONG now = GetTickCount64();
    if (loaded && now - lookedAt < kLookAgainMs) return settings;
    lookedAt = now;
    // A tune or a switch must not stall on a file that someone holds.
    const WaitDeadline noWait(0);
    std::string bytes;
    if (FAILED(ReadFileBytes(path, bytes))) return settings;
    // The contents tell, not the size and time: an editor may keep both.
    if (loaded && bytes == loadedBytes) return settings;
    DiseqcSettings read;
    if (!bytes.empty()) {
        // What the platform keeps of an earlier read may be older than these bytes.
        ForgetCachedIni(path);
        SetLastError(ERROR_SUCCESS);
        read.switchRepeats = ReadSetting(path, "SwitchRepeats", kMostRepeats, 0);
        read.gotoRepeats = ReadSetting(path, "GotoRepeats", kMostRepeats, 0);
        read.pauseMs = ReadSetting(path, "PauseMs", kLongestPauseMs, 0);
        // Held between our look and the profile reads: tried again next time.
        if (ShutOut(GetLastError())) return settings;
        read.motor = ReadMotorSettings(path);
        std::string after;
        if (FAILED(ReadFileBytes(path, after)) || after != bytes) return settings;
    }
    settings = read;
    loadedBytes.swap(bytes);
    loaded = true;
    return settings;
}

}  // namespace sattuner
