// The user's dish-motor settings in "SatTunerPlugin.ini": the site, the
// satellite each motor position points at, and how fast the dish turns. With
// them the plug-in computes each position's motor angle: it can send the
// angle itself to a motor that understands it, and wait in a tune until the
// dish should have arrived. Anything missing or unusable counts as not set.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>

namespace sattuner {

// One motor position that [Satellites] names.
struct SatelliteEntry {
    LONG number = 0;       // the motor position, 1 to 255
    double longitude = 0;  // the satellite's orbital position, degrees east positive
};

// Held in place, so that copying the settings for every switch and goto
// costs no allocation.
struct SatelliteList {
    std::array<SatelliteEntry, 255> entries{};  // one per motor position at most
    size_t count = 0;

    const SatelliteEntry* begin() const { return entries.data(); }
    const SatelliteEntry* end() const { return entries.data() + count; }
    bool empty() const { return count == 0; }
    // False when the list is full or already names the number.
    bool Add(const SatelliteEntry& entry);
};

struct MotorSettings {
    bool hasSite = false;         // both Latitude and Longitude are usable
    double latitude = 0;          // degrees, north positive
    double longitude = 0;         // degrees, east positive
    double degreesPerSecond = 0;  // 0: not set, so a tune does not wait
    double mostWaitSeconds = 45;  // the bound of one wait
    bool usals = true;            // with a site: send the angle, not the stored goto
    bool reverse = false;         // a motor mounted the other way round: east and west swap
    // In the file's order, each number once.
    SatelliteList satellites;

    // The orbital position that [Satellites] gives the motor position, or null.
    const double* SatelliteOf(LONG number) const;
};

// The [Motor] and [Satellites] sections of the settings file at path.
MotorSettings ReadMotorSettings(const char* path);

}  // namespace sattuner
