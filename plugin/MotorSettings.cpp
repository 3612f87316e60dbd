#include "MotorSettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace sattuner {

namespace {

constexpr char kMotorSection[] = "Motor";
constexpr char kSatellitesSection[] = "Satellites";
constexpr LONG kHighestNumber = 255;  // the positioner's byte

// A decimal number with an optional sign and fraction, then optionally one
// of the two hemisphere letters (positive, negative), in either case; a
// letter takes no sign. Read without the locale: "52.52" is 52.52 everywhere.
bool ParseDegrees(const char* text, char positive, char negative, double& value) {
    const char* p = text;
    bool hasSign = false;
    bool minus = false;
    if (*p == '+' || *p == '-') {
        minus = *p == '-';
        hasSign = true;
        ++p;
    }
    double number = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
        number = number * 10 + (*p - '0');
        ++p;
        if (++digits > 6) return false;
    }
    if (*p == '.') {
        ++p;
        double scale = 0.1;
        int fraction = 0;
        while (*p >= '0' && *p <= '9') {
            if (fraction < 9) number += (*p - '0') * scale;
            scale /= 10;
            ++p;
            ++fraction;
        }
        digits += fraction;
    }
    if (digits == 0) return false;
    if (positive != '\0' && *p != '\0') {
        const char letter = static_cast<char>(*p & ~0x20);  // ASCII upper case
        if (hasSign || (letter != positive && letter != negative)) return false;
        minus = letter == negative;
        ++p;
    }
    if (*p != '\0') return false;
    value = minus ? -number : number;
    return true;
}

// A key's value, or false when it is missing or too long to be a number.
bool ReadText(const char* path, const char* section, const char* key, char (&text)[32]) {
    const DWORD length = GetPrivateProfileStringA(section, key, "", text, sizeof text, path);
    return length > 0 && length < sizeof text - 1;
}

bool ReadDegrees(const char* path, const char* key, char positive, char negative, double most,
                 double& value) {
    char text[32] = {};
    double read = 0;
    if (!ReadText(path, kMotorSection, key, text)) return false;
    if (!ParseDegrees(text, positive, negative, read) || std::fabs(read) > most) return false;
    value = read;
    return true;
}

// A number within [least, most], no hemisphere letter; otherwise byDefault.
double ReadNumber(const char* path, const char* key, double least, double most, double byDefault) {
    char text[32] = {};
    double read = 0;
    if (!ReadText(path, kMotorSection, key, text)) return byDefault;
    if (!ParseDegrees(text, '\0', '\0', read) || read < least || read > most) return byDefault;
    return read;
}

// A whole position number from 1 to 255 written as plain digits.
LONG PositionNumber(const char* key) {
    LONG number = 0;
    if (*key == '\0') return 0;
    for (const char* p = key; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        number = number * 10 + (*p - '0');
        if (number > kHighestNumber) return 0;
    }
    return number;
}

void ReadSatellites(const char* path, SatelliteList& satellites) {
    // The section's key names, each NUL-terminated, an empty one last.
    char keys[4096] = {};
    const DWORD length =
        GetPrivateProfileStringA(kSatellitesSection, nullptr, "", keys, sizeof keys, path);
    if (length == 0) return;
    for (const char* key = keys; *key && key < keys + length; key += strlen(key) + 1) {
        const LONG number = PositionNumber(key);
        if (number == 0) continue;
        char text[32] = {};
        double longitude = 0;
        if (!ReadText(path, kSatellitesSection, key, text)) continue;
        if (!ParseDegrees(text, 'E', 'W', longitude) || std::fabs(longitude) > 180) continue;
        satellites.Add({number, longitude});  // "01" and "1" name one position: the first counts
    }
}

}  // namespace

bool SatelliteList::Add(const SatelliteEntry& entry) {
    if (count == entries.size()) return false;
    for (const SatelliteEntry& held : *this) {
        if (held.number == entry.number) return false;
    }
    entries[count++] = entry;
    return true;
}

const double* MotorSettings::SatelliteOf(LONG number) const {
    for (const SatelliteEntry& entry : satellites) {
        if (entry.number == number) return &entry.longitude;
    }
    return nullptr;
}

MotorSettings ReadMotorSettings(const char* path) {
    MotorSettings settings;
    if (!path || path[0] == '\0') return settings;
    double latitude = 0;
    double longitude = 0;
    if (ReadDegrees(path, "Latitude", 'N', 'S', 90, latitude) &&
        ReadDegrees(path, "Longitude", 'E', 'W', 180, longitude)) {
        settings.hasSite = true;
        settings.latitude = latitude;
        settings.longitude = longitude;
    }
    settings.degreesPerSecond = ReadNumber(path, "DegreesPerSecond", 0.5, 10, 0);
    settings.mostWaitSeconds = ReadNumber(path, "MostWaitSeconds", 1, 120, 45);
    settings.usals = ReadNumber(path, "Usals", 0, 1, 1) != 0;
    settings.reverse = ReadNumber(path, "Reverse", 0, 1, 0) != 0;
    ReadSatellites(path, settings.satellites);
    return settings;
}

}  // namespace sattuner
