// angle: the motor angle and the goto-angle bytes that the plug-in sends
// for a site and a satellite, with the satellite's elevation, for a user
// who compares them with a receiver's menu.
#pragma once

#include <string>

namespace sattuner::tool {

// False, with why, when a value is not one the settings file would read;
// otherwise exitCode is the command's.
bool RunAngle(const std::string& latitude, const std::string& longitude,
              const std::string& satellite, int& exitCode, std::string& problem);

}  // namespace sattuner::tool
