// The angle a polar dish motor turns to for a geostationary satellite, as
// motors that compute it from the site expect it, and the two bytes of the
// positioner's goto-angle command that carry it.
#pragma once

#include <windows.h>

#include <array>

namespace sattuner {

struct MotorSettings;

// Degrees from the motor's middle, west positive; false when the satellite
// stands at or below the site's horizon, where no angle reaches it.
bool MotorAngleOf(double siteLatitude, double siteLongitude, double satelliteLongitude,
                  double& angle);

// Degrees above the site's horizon at which the satellite stands (0 or less
// where MotorAngleOf finds no angle).
double ElevationOf(double siteLatitude, double siteLongitude, double satelliteLongitude);

// The angle of a motor position as the settings give it: false without a
// site, without the position in [Satellites], or below the horizon.
bool PositionAngle(const MotorSettings& settings, LONG number, double& angle);

// 0xD0 (west) or 0xE0 (east) with the high bits of the angle in sixteenths
// of a degree, then its low byte.
std::array<BYTE, 2> GotoAngleBytes(double angle);

}  // namespace sattuner
