// The run's picture: the session's records of the dish, the bus and the
// zaps, handed to the layout and written as SVG where the command line asks.
#include <fstream>

#include "HostSession.h"
#include "TextFormat.h"

namespace hostsim {

void HostSession::DrawPicture() {
    std::ofstream svg(options_.svgPath, std::ios::binary | std::ios::trunc);
    std::vector<SatelliteLine> lines;
    for (const auto& satellite : satellites_) {
        if (hasSite_ && SatelliteVisible(site_, satellite.second)) {
            lines.push_back({satellite.first, MotorAngle(site_, satellite.second)});
        }
    }
    TimelineInput picture;
    picture.motions = dish_.Motions();
    picture.messages = dish_.Messages();
    picture.zaps = marks_;
    picture.satellites = lines;
    for (const auto& lnb : lnbs_) {
        const int input = lnb.first.first;
        const int port = lnb.first.second;
        if (input < 0) {
            picture.lnbs[port] = lnb.second;
        } else {
            picture.paths[port < 0 ? sim::Format("input %d", input)
                                   : sim::Format("input %d, port %d", input, port)] = lnb.second;
        }
    }
    for (const PassRecord& pass : passes_) picture.passes.push_back({pass.name, pass.time});
    picture.endTime = dish_.Now();
    picture.motor = !options_.fixedDish;
    svg << TimelineSvg(picture);
    transcript_.Out() << "\npicture written to " << options_.svgPath << "\n";
}

}  // namespace hostsim
