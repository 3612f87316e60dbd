/*
 * Turns three typed words into a site and an orbital position, has ViewFrom work out the view, and
 * prints it. The values are read in order and the first bad one ends the command with false and a
 * message. A satellite below the horizon still counts as an answer: the return is true, with
 * kExitIgnored.
 */
#include "AngleCommand.h"

#include <cstdio>

#include "ExitCodes.h"
#include "SettingValues.h"
#include "SiteView.h"
#include "ToolOutput.h"

namespace sattuner::tool {

namespace {

bool Explain(const std::string& what, const std::string& text, const ValueProblem& problem,
             std::string& why) {
    why = what + " \"" + text + "\": " + (problem.why.empty() ? "not read" : problem.why);
    if (!problem.write.empty()) why += "; " + problem.write;
    return false;
}

}  // namespace

bool RunAngle(const std::string& latitude, const std::string& longitude,
              const std::string& satellite, int& exitCode, std::string& problem) {
    // The readers of the settings file's [Motor] and [Satellites] values.
    ValueProblem why;
    double site[2] = {};
    double orbit = 0;
    if (!ReadDegrees(latitude, 'N', 'S', 90, site[0], why)) {
        // The example fills in only where the reader gave no advice of its own.
        if (why.write.empty()) why.write = "write it as 52.37N or -33.87";
        return Explain("latitude", latitude, why, problem);
    }
    if (!ReadDegrees(longitude, 'E', 'W', 180, site[1], why)) {
        if (why.write.empty()) why.write = "write it as 4.9W or -4.9";
        return Explain("longitude", longitude, why, problem);
    }
    if (!ReadOrbitalPosition(satellite, orbit, why)) {
        return Explain("satellite", satellite, why, problem);
    }
    const std::string seen = "satellite " + Degrees(orbit, 'E', 'W', -1) + " from " +
                             Degrees(site[0], 'N', 'S', -1) + ", " + Degrees(site[1], 'E', 'W', -1);
    const SatelliteView view = ViewFrom(site[0], site[1], orbit);
    // The angle, the bytes and the elevation are printed only past this test.
    if (!view.aboveHorizon) {
        Say(seen + ": below the horizon, no angle reaches it; the plug-in refuses its goto");
        exitCode = kExitIgnored;
        return true;
    }
    char elevation[32];
    snprintf(elevation, sizeof elevation, "%.1f", view.elevation);
    Say(seen + ":");
    // The letters stand in the reverse order of the longitudes above, so this call can't be copied
    // for a longitude.
    Say("  motor angle " + Degrees(view.motorAngle, 'W', 'E', 2));
    Say("  goto " + view.gotoBytes);
    Say("  elevation " + std::string(elevation) + " degrees");
    exitCode = kExitDone;
    return true;
}

}  // namespace sattuner::tool
