// The user's settings: "SatTunerPlugin.ini" in the folder that holds the
// position file. [DiSEqC] repeats and pauses for equipment that misses a
// message, [Motor] and [Satellites] for motors that compute the angle from
// the site, [Switch] for the switches in the cable, [Trace] for the support
// log. The plug-in only reads it; anything missing or unusable is the
// default, which sends every message once, without pauses.
#pragma once

#include <windows.h>

#include <string>

#include "MotorSettings.h"
#include "SharedIniFile.h"

namespace sattuner {

// The switches in the cable between the card and the LNBs: a committed
// switch alone (the default), or with an uncommitted one, in either order.
struct SwitchLayout {
    bool uncommitted = false;      // a DiSEqC 1.1 uncommitted switch stands in the cable
    bool committed = true;         // and a committed switch (false: the uncommitted one alone)
    bool uncommittedFirst = true;  // the uncommitted switch sits nearer the card
};

struct DiseqcSettings {
    ULONG switchRepeats = 0;  // more switch messages (a cascade's together), framed 0xE1
    ULONG gotoRepeats = 0;    // more gotos of a stored position, framed 0xE1
    ULONG pauseMs = 0;        // before each message that follows another
    MotorSettings motor;      // [Motor] and [Satellites]: angles and waits
    SwitchLayout switches;    // [Switch]
    bool trace = false;       // [Trace] File: write the support log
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

    // The file's path ("" without one).
    const char* Path() const { return path; }

private:
    char path[MAX_PATH] = {};
    bool loaded = false;
    ULONGLONG lookedAt = 0;   // tick count of the last look at the file
    std::string loadedBytes;  // the file as settings holds it ("" for none)
    DiseqcSettings settings;
};

}  // namespace sattuner
