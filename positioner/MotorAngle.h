// The angle a polar dish motor turns to for a geostationary satellite, as
// motors that compute it from the site expect it, and the two bytes of the
// positioner's goto-angle command that carry it.
#pragma once

#include <windows.h>

#include <array>

namespace sattuner {

struct MotorSettings;

// Degrees from the motor's middle, positive toward the sky's west; false
// when the satellite stands at or below the site's horizon, where no angle
// reaches it.
bool MotorAngleOf(double siteLatitude, double siteLongitude, double satelliteLongitude,
                  double& angle);

// Degrees above the site's horizon at which the satellite stands (0 or less
// where MotorAngleOf finds no angle).
double ElevationOf(double siteLatitude, double siteLongitude, double satelliteLongitude);

// The angle of a motor position as the settings give it: false without a
// site, without the position in [Satellites], or below the horizon.
bool PositionAngle(const MotorSettings& settings, LONG number, double& angle);

// The dish settles a moment after it stops turning.
inline constexpr double kSettleSeconds = 0.5;

// How long the dish takes to turn through degrees at the user's speed and
// settle, before MostWaitSeconds bounds it (DegreesPerSecond must be set).
double TurnSeconds(double degrees, const MotorSettings& settings);

// Whether the motor's east and west are the sky's reversed: south of the
// equator a motor faces north, and Reverse=1 is one mounted the other way round.
bool TurnsReversed(const MotorSettings& settings);

// The motor's west (0xD0) or east (0xE0) with the high bits of the angle in
// sixteenths of a degree, then its low byte; reversed: the motor's east and
// west are the sky's reversed.
std::array<BYTE, 2> GotoAngleBytes(double angle, bool reversed);

}  // namespace sattuner
