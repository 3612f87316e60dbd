// The run as a picture: the dish angle over simulated time with a labelled
// line at each satellite's motor angle, the bus messages in a lane below it,
// and a marker at every zap with the satellite it needs and any mismatch.
#pragma once

#include <string>
#include <vector>

#include "DishModel.h"

namespace hostsim {

struct ZapMark {
    double time = 0;     // when the host called Tune
    double endTime = 0;  // when the zap was over
    std::string label;
    bool checked = false;    // its needs were compared with what the card got
    bool needsDish = false;  // a stored position: the satellite at needAngle
    double needAngle = 0;
    bool mismatch = false;  // through the plug-in
    std::string note;       // needs and gets, in words
};

struct SatelliteLine {
    std::string name;
    double angle = 0;  // motor angle, degrees east positive
};

std::string TimelineSvg(const std::vector<sim::DishMotion>& motions,
                        const std::vector<sim::BusMessage>& messages,
                        const std::vector<ZapMark>& zaps,
                        const std::vector<SatelliteLine>& satellites, double endTime);

}  // namespace hostsim
