/*
 * Computes the motor angle for a satellite, the time to turn there and the two bytes that carry
 * the angle. PositionAngle feeds a stored position's longitude to MotorAngleOf; the signed angle
 * then goes to GotoAngleBytes, with TurnsReversed's answer deciding which motor direction that
 * sign becomes. The functions share no state.
 */
#include "MotorAngle.h"

#include <cmath>

#include "MotorSettings.h"

namespace sattuner {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kEarthRadiusKm = 6378.14;
constexpr double kOrbitRadiusKm = 42164.57;
constexpr long kMostSixteenths = 0xFFF;  // twelve bits

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

bool MotorAngleOf(double siteLatitude, double siteLongitude, double satelliteLongitude,
                  double& angle) {
    const double difference = Radians(siteLongitude - satelliteLongitude);
    const double cosLatitude = std::cos(Radians(siteLatitude));
    // The ratio, about 0.151, is the cosine at the horizon; above it the divisor below is
    // positive, so atan needs no quadrant correction.
    if (std::cos(difference) * cosLatitude <= kEarthRadiusKm / kOrbitRadiusKm) return false;
    angle = std::atan(kOrbitRadiusKm * std::sin(difference) /
                      (kOrbitRadiusKm * std::cos(difference) - kEarthRadiusKm * cosLatitude)) *
            180.0 / kPi;
    return true;
}

double ElevationOf(double siteLatitude, double siteLongitude, double satelliteLongitude) {
    const double c =
        std::cos(Radians(siteLongitude - satelliteLongitude)) * std::cos(Radians(siteLatitude));
    return std::atan2(c - kEarthRadiusKm / kOrbitRadiusKm, std::sqrt(1 - c * c)) * 180.0 / kPi;
}

bool PositionAngle(const MotorSettings& settings, LONG number, double& angle) {
    const double* satellite = settings.SatelliteOf(number);
    if (!settings.hasSite || !satellite) return false;
    return MotorAngleOf(settings.latitude, settings.longitude, *satellite, angle);
}

double TurnSeconds(double degrees, const MotorSettings& settings) {
    return degrees / settings.degreesPerSecond + kSettleSeconds;
}

bool TurnsReversed(const MotorSettings& settings) {
    const bool facesNorth =
        settings.hasSite && settings.latitude < 0;  // the equator counts as north
    // A southern site with reverse set cancels out to false.
    return facesNorth != settings.reverse;
}

std::array<BYTE, 2> GotoAngleBytes(double angle, bool reversed) {
    long sixteenths = std::lround(std::fabs(angle) * 16.0);
    // Capped at 255.9375 degrees, so the high bits fit the low nibble and leave the direction
    // intact.
    if (sixteenths > kMostSixteenths) sixteenths = kMostSixteenths;
    // The middle is spelled one way, whichever way the motor faces.
    const bool motorWest = sixteenths != 0 && (angle > 0) != reversed;
    const BYTE direction = motorWest ? 0xD0 : 0xE0;
    // 20.5 degrees is 328 sixteenths, 0x148: D1 48 for motor west, E1 48 for east.
    return {static_cast<BYTE>(direction | (sixteenths >> 8)), static_cast<BYTE>(sixteenths & 0xFF)};
}

}  // namespace sattuner
