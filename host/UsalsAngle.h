// The motor angle that points a polar mount at a geostationary satellite, from
// the site's latitude and longitude, and its two bytes for the positioner's
// "goto angle" command.
#pragma once

#include <windows.h>

#include <array>

namespace hostsim {

struct Site {
    double latitude = 0;   // degrees, north positive
    double longitude = 0;  // degrees, east positive
};

// Degrees the mount turns from its meridian position, east positive.
double MotorAngle(const Site& site, double satelliteLongitude);

// Whether the satellite stands above the site's horizon.
bool SatelliteVisible(const Site& site, double satelliteLongitude);

// High nibble E for east or D for west, then the angle in sixteenths of a
// degree in twelve bits.
std::array<BYTE, 2> GotoAngleBytes(double motorAngle);

}  // namespace hostsim
