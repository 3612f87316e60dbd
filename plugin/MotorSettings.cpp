#include "MotorSettings.h"

namespace sattuner {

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

}  // namespace sattuner
