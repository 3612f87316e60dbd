// The run as a picture: the dish angle over simulated time with a labelled
// line at each satellite's motor angle for a setup with a motor, a row per
// switch input for a setup with several inputs or a fixed dish, the bus
// messages in a lane below, the passes as bands, and every zap with what it
// needs, what the card got and any mismatch. The layout places it all.
#pragma once

#include <string>

#include "TimelineLayout.h"

namespace hostsim {

std::string TimelineSvg(const TimelineLayout& layout);
std::string TimelineSvg(const TimelineInput& input);

}  // namespace hostsim
