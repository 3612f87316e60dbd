/*
 * Works out how a satellite stands from a site: the motor angle, the goto-angle message as spaced
 * hex and the elevation. ViewFrom puts one site and one satellite into a MotorSettings of its own
 * and hands it to ViewOf, so both entries share a single computation. Degrees stands apart and
 * turns one number into text with its side.
 */
#include "SiteView.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "MotorAngle.h"
#include "MotorSettings.h"
#include "SettingValues.h"

namespace sattuner::tool {

namespace {

// The goto-angle message before its two angle bytes.
constexpr BYTE kGotoAngle[] = {0xE0, 0x31, 0x6E};

std::string Hex(const BYTE* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        char byte[4];
        snprintf(byte, sizeof byte, "%02X", bytes[i]);
        if (!text.empty()) text += ' ';
        text += byte;
    }
    return text;
}

}  // namespace

SatelliteView ViewOf(const MotorSettings& motor, LONG number) {
    SatelliteView view;
    const double* satellite = motor.SatelliteOf(number);
    view.aboveHorizon = satellite && PositionAngle(motor, number, view.motorAngle);
    // Here elevation stays 0 and gotoBytes stays empty, so a caller has to look at aboveHorizon
    // before it uses the rest.
    if (!view.aboveHorizon) return view;
    view.elevation = ElevationOf(motor.latitude, motor.longitude, *satellite);
    const std::array<BYTE, 2> angle = GotoAngleBytes(view.motorAngle, TurnsReversed(motor));
    BYTE message[5] = {kGotoAngle[0], kGotoAngle[1], kGotoAngle[2], angle[0], angle[1]};
    view.gotoBytes = Hex(message, sizeof message);
    return view;
}

SatelliteView ViewFrom(double siteLatitude, double siteLongitude, double satelliteLongitude) {
    MotorSettings motor;
    motor.hasSite = true;
    motor.latitude = siteLatitude;
    motor.longitude = siteLongitude;
    motor.satellites.Add({1, satelliteLongitude});
    return ViewOf(motor, 1);
}

std::string Degrees(double value, char positive, char negative, int decimals) {
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
    // With negative decimals printf ignores the precision and writes six digits; that text is
    // dropped and NumberText's is taken instead.
    std::string shown = decimals < 0 ? NumberText(std::fabs(value)) : std::string(text);
    // No "-0.00": a value that rounds to nothing has no side.
    bool zero = true;
    for (const char c : shown) zero = zero && (c == '0' || c == '.');
    if (zero) return shown;
    return shown + " " + (value < 0 ? negative : positive);
}

}  // namespace sattuner::tool
