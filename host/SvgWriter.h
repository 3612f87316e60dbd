// The run as a picture: the dish angle over simulated time, the bus
// messages in a lane below it, and a marker at every zap.
#pragma once

#include <string>
#include <vector>

#include "DishModel.h"

namespace hostsim {

struct ZapMark {
    double time = 0;
    std::string label;
};

std::string TimelineSvg(const std::vector<sim::DishMotion>& motions,
                        const std::vector<sim::BusMessage>& messages,
                        const std::vector<ZapMark>& zaps, double endTime);

}  // namespace hostsim
