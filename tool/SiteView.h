// A satellite as the site sees it, for a user who compares with a
// receiver's menu: the motor angle and the goto-angle message the plug-in
// sends for it, and how high above the horizon it stands.
#pragma once

#include <windows.h>

#include <string>

#include "MotorSettings.h"

namespace sattuner::tool {

struct SatelliteView {
    bool aboveHorizon = false;
    double motorAngle = 0;  // degrees from the motor's middle, west positive
    std::string gotoBytes;  // the goto-angle message, "E0 31 6E D0 E8"
    double elevation = 0;   // degrees above the horizon
};

// Motor position number of the settings (site and [Satellites]) as the
// plug-in's own goto computes it.
SatelliteView ViewOf(const MotorSettings& motor, LONG number);

// A satellite from a site, as the plug-in's goto computes it with settings
// that hold only these.
SatelliteView ViewFrom(double siteLatitude, double siteLongitude, double satelliteLongitude);

// "14.53 W" for a motor angle, "0.8 W" or "19.2 E" for a longitude,
// "52.37 N" for a latitude; decimals -1 for as many as the value has, as
// the settings file gives it.
std::string Degrees(double value, char positive, char negative, int decimals);

}  // namespace sattuner::tool
