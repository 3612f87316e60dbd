// What a channel needs the card to receive, worked out from its tune request
// and the switches the scenario fitted: the dish on the satellite stored
// under its motor position, and the switch input its switch settings name.
// Compared with what the simulated equipment delivers after the zap.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "DishModel.h"
#include "Scenario.h"

namespace hostsim {

struct ChannelNeeds {
    // The dish: where the positioner stored the request's motor position.
    bool dish = false;
    int slot = 0;
    double angle = 0;
    // An uncommitted switch nearest the card (type 3 on a cascade): the input
    // 0 to 15 the LNB index names (-1: none). Its LNB index is 4 * input +
    // port where committed switches stand behind it, else the input alone.
    bool uncommitted = false;
    int input = -1;
    // A committed switch (type 3; in a cascade, unless the input leads
    // straight to an LNB): port 0 to 3 (-1: the index names none),
    // the polarisation input (1 horizontal, 0 vertical, -1 either) and the band.
    bool committed = false;
    int port = -1;
    int horizontal = -1;
    int highBand = 0;
    // The driver's selector bytes (types 1 and 2).
    bool selectors = false;
    int selector1 = 0;
    int selector2 = 0;
};

// Names a dish angle: the satellite there, or the angle itself.
using AngleNamer = std::function<std::string(double angle)>;

// A universal LNB's switch point, 11,700,000 kHz; only an LNB with two
// different oscillators has a high band.
bool NeedsHighBand(const TuneValues& tune);

ChannelNeeds NeedsOf(const TuneValues& tune, const std::map<int, double>& slots,
                     const sim::SwitchCascade& switches = sim::SwitchCascade());

// "Astra 19.2E, port 1 H high", "input 2, port 1 V low"; "-" when the
// channel needs nothing.
std::string DescribeNeeds(const ChannelNeeds& needs, const AngleNamer& name);
// What the card receives, in the same parts as the needs.
std::string DescribeReception(const ChannelNeeds& needs, const sim::Reception& reception,
                              const AngleNamer& name);
// The parts that fall short, e.g. "dish, polarisation", "input"; "" when none.
std::string Shortfall(const ChannelNeeds& needs, const sim::Reception& reception);

}  // namespace hostsim
