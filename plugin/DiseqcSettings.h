// The user's DiSEqC settings for equipment that misses a message:
// "SatTunerPlugin.ini" beside the position file, section [DiSEqC]. The
// plug-in only reads it; anything missing or unusable is the default, which
// sends every message once, without pauses.
#pragma once

#include <windows.h>

#include <string>

#include "MotorSettings.h"
#include "SharedIniFile.h"

namespace sattuner {

struct DiseqcSettings {
    ULONG switchRepeats = 0;  // more committed-switch messages, framed 0xE1
    ULONG gotoRepeats = 0;    // more gotos of a stored position, framed 0xE1
    ULONG pauseMs = 0;        // before each message that follows another
    MotorSettings motor;      // [Motor] and [Satellites]: angles and waits
};

class DiseqcSettingsFile {
public:
    // The settings file in the folder of positionFile (nothing without one).
    explicit DiseqcSettingsFile(const char* positionFile);

    // The settings as the file holds them: read again when its contents
    // changed. The file is looked at no more than once a second, so a switch
    // or a goto costs no file access in between. A look never waits: a file
    // that is held, or a read that fails, keeps the settings read before,
    // and the next look tries again.
    const DiseqcSettings& Current();

private:
    char path[MAX_PATH] = {};
    bool loaded = false;
    ULONGLONG lookedAt = 0;   // tick count of the last look at the file
    std::string loadedBytes;  // the file as settings holds it ("" for none)
    DiseqcSettings settings;
};

}  // namespace sattuner
