#include "ChannelNeeds.h"

#include <cmath>

#include "TextFormat.h"

namespace hostsim {

namespace {

constexpr LONG kHighBandStart = 11700000;  // kHz
constexpr double kAngleTolerance = 0.05;   // degrees: the dish is on the satellite

std::string Join(const std::string& a, const std::string& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return a + ", " + b;
}

// A negative argument prints as a dash, for a value not named or not set: (1, 1, 0) gives "port 1
// H low", (-1, -1, 0) gives "port - - low".
std::string SwitchInput(int port, int horizontal, int highBand) {
    std::string text = port < 0 ? "port -" : "port " + std::to_string(port);
    text += horizontal < 0 ? " -" : (horizontal ? " H" : " V");
    text += highBand < 0 ? " -" : (highBand ? " high" : " low");
    return text;
}

std::string Input(int input) { return input < 0 ? "input -" : "input " + std::to_string(input); }

std::string Selectors(int first, int second) {
    if (first < 0 || second < 0) return "selectors -";
    return sim::Format("selectors %02X %02X", first, second);
}

}  // namespace

bool NeedsHighBand(const TuneValues& tune) {
    // With oscillators 9750000 and 10600000, 11700000 itself already counts as high and 11699999
    // as low.
    return tune.lowFrequency > 0 && tune.highFrequency > 0 &&
           tune.lowFrequency != tune.highFrequency && tune.frequency >= kHighBandStart;
}

ChannelNeeds NeedsOf(const TuneValues& tune, const std::map<int, double>& slots,
                     const sim::SwitchCascade& switches) {
    ChannelNeeds needs;
    if (tune.motorPosition > 0) {
        const auto slot = slots.find(tune.motorPosition);
        if (slot != slots.end()) {
            needs.dish = true;
            needs.slot = tune.motorPosition;
            needs.angle = slot->second;
        }
    }
    const ULONG type = static_cast<ULONG>(tune.switchType);
    const ULONG index = static_cast<ULONG>(tune.lnbIndex);
    if (type == 3 && switches.HasUncommitted()) {
        needs.uncommitted = true;
        const bool behind = switches.AnyCommittedBehind();
        const ULONG input = behind ? index / 4 : index;
        needs.input = input <= 15 ? static_cast<int>(input) : -1;
        needs.committed = behind && switches.LeadOf(needs.input) != sim::InputLead::Lnb;
        needs.port = needs.committed ? static_cast<int>(index % 4) : -1;
    } else if (type == 3) {
        needs.committed = true;
        needs.port = index <= 3 ? static_cast<int>(index) : -1;
    }
    if (needs.committed) {
        switch (tune.polarisation) {
            case BDA_POLARISATION_LINEAR_H:
            case BDA_POLARISATION_CIRCULAR_L:
                needs.horizontal = 1;
                break;
            case BDA_POLARISATION_LINEAR_V:
            case BDA_POLARISATION_CIRCULAR_R:
                needs.horizontal = 0;
                break;
            default:
                needs.horizontal = -1;  // the channel names none
                break;
        }
        needs.highBand = NeedsHighBand(tune) ? 1 : 0;
    }
    if (type == 1 || type == 2) {  // type 0 selects nothing
        needs.selectors = true;
        needs.selector1 = type == 1 ? static_cast<BYTE>(index) : 0;
        needs.selector2 = type == 2 ? static_cast<BYTE>(index) : 2;
    }
    return needs;
}

std::string DescribeNeeds(const ChannelNeeds& needs, const AngleNamer& name) {
    std::string text;
    if (needs.dish) text = name(needs.angle);
    if (needs.uncommitted) text = Join(text, Input(needs.input));
    if (needs.committed)
        text = Join(text, SwitchInput(needs.port, needs.horizontal, needs.highBand));
    if (needs.selectors) text = Join(text, Selectors(needs.selector1, needs.selector2));
    return text.empty() ? "-" : text;
}

std::string DescribeReception(const ChannelNeeds& needs, const sim::Reception& reception,
                              const AngleNamer& name) {
    std::string text;
    if (needs.dish) text = name(reception.angle) + (reception.moving ? " (turning)" : "");
    if (needs.uncommitted) text = Join(text, Input(reception.uncommitted));
    if (needs.committed) {
        text = Join(text, SwitchInput(reception.port, reception.horizontal, reception.highBand));
    }
    if (needs.selectors) text = Join(text, Selectors(reception.selector1, reception.selector2));
    return text.empty() ? "-" : text;
}

std::string Shortfall(const ChannelNeeds& needs, const sim::Reception& reception) {
    std::string parts;
    if (needs.dish &&
        (reception.moving || std::fabs(reception.angle - needs.angle) > kAngleTolerance)) {
        parts = "dish";
    }
    if (needs.uncommitted && needs.input >= 0 && reception.uncommitted != needs.input) {
        parts = Join(parts, "input");
    }
    if (needs.committed) {
        if (needs.port >= 0 && reception.port != needs.port) parts = Join(parts, "port");
        if (needs.horizontal >= 0 && reception.horizontal != needs.horizontal) {
            parts = Join(parts, "polarisation");
        }
        if (reception.highBand != needs.highBand) parts = Join(parts, "band");
    }
    if (needs.selectors &&
        (reception.selector1 != needs.selector1 || reception.selector2 != needs.selector2)) {
        parts = Join(parts, "selectors");
    }
    return parts;
}

}  // namespace hostsim
