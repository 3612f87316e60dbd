#include "UsalsAngle.h"

#include <cmath>

namespace hostsim {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Earth radius over the radius of the geostationary orbit (6378 / 42164 km).
constexpr double kEarthToOrbit = 6378.0 / 42164.0;

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

// With the earth's radius as unit, the satellite sits at kEarthToOrbit^-1 in
// the equator plane, the site at (cos lat, 0, sin lat). The polar axis is
// parallel to the earth's, so the mount turns by the angle of the site-to-
// satellite line seen along that axis: atan2(sin d, cos d - cos lat * R/r),
// d being the satellite's longitude less the site's.
double MotorAngle(const Site& site, double satelliteLongitude) {
    const double difference = Radians(satelliteLongitude - site.longitude);
    const double turn =
        std::atan2(std::sin(difference),
                   std::cos(difference) - std::cos(Radians(site.latitude)) * kEarthToOrbit);
    return turn * 180.0 / kPi;
}

// Above the horizon when the site-to-satellite line points away from the
// earth's centre: cos lat * cos d > R/r.
bool SatelliteVisible(const Site& site, double satelliteLongitude) {
    return std::cos(Radians(site.latitude)) *
               std::cos(Radians(satelliteLongitude - site.longitude)) >
           kEarthToOrbit;
}

std::array<BYTE, 2> GotoAngleBytes(double motorAngle) {
    long sixteenths = std::lround(std::fabs(motorAngle) * 16.0);
    if (sixteenths > 0xFFF) sixteenths = 0xFFF;
    const BYTE direction = motorAngle < 0 && sixteenths != 0 ? 0xD0 : 0xE0;
    return {static_cast<BYTE>(direction | (sixteenths >> 8)), static_cast<BYTE>(sixteenths & 0xFF)};
}

}  // namespace hostsim
