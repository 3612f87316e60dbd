#include "DiseqcSettings.h"

#include "SettingsReader.h"

#include <shlwapi.h>

#include <cstring>

#include "SharedIniFile.h"

namespace sattuner {

namespace {

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
// A change the user makes is seen within this time.
constexpr ULONGLONG kLookAgainMs = 1000;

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
    // The settings come from the very bytes compared: a look takes the whole
    // file or keeps what it had.
    const DiseqcSettings read = ParseSettings(bytes).settings;
    settings = read;
    loadedBytes.swap(bytes);
    loaded = true;
    return settings;
}

}  // namespace sattuner
