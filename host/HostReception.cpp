// What the equipment does, in words: where the dish stands and on which
// satellite, which LNB a switch message selected, what the card receives;
// and where each motor position puts the dish for a channel's needs.
#include <cmath>

#include "HostSession.h"
#include "TextFormat.h"

namespace hostsim {

using sim::Format;

std::map<int, double> HostSession::NeededSlots() const {
    std::map<int, double> slots = dish_.Slots();
    if (!hasSite_) return slots;
    for (const auto& satellite : settingSatellites_) {
        if (SatelliteVisible(site_, satellite.second)) {
            slots[satellite.first] = MotorAngle(site_, satellite.second);
        }
    }
    return slots;
}

std::string HostSession::SatelliteAt(double angle) const {
    if (!hasSite_) return std::string();
    for (const auto& satellite : satellites_) {
        if (SatelliteVisible(site_, satellite.second) &&
            std::fabs(MotorAngle(site_, satellite.second) - angle) < 0.1) {
            return satellite.first;
        }
    }
    return std::string();
}

std::string HostSession::Where(const sim::DishAnswer& answer) const {
    if (answer.missed) return std::string();
    if (answer.kind == sim::DishAnswer::Kind::Switch && dish_.CommittedPort() >= 0) {
        const auto lnb = lnbs_.find(dish_.CommittedPort());
        return lnb == lnbs_.end() ? std::string() : "LNB " + lnb->second;
    }
    if (answer.turns && !answer.continuous) {
        const std::string satellite = SatelliteAt(answer.toAngle);
        return satellite.empty() ? std::string() : "on " + satellite;
    }
    return std::string();
}

std::string HostSession::DishSummary() const {
    std::string text = "dish at " + sim::DishModel::FormatAngle(dish_.Angle());
    const std::string satellite = SatelliteAt(dish_.Angle());
    if (!satellite.empty()) text += " (" + satellite + ")";
    if (dish_.Moving()) text += ", still turning";
    return text;
}

std::string HostSession::NameOf(double angle) const {
    const std::string satellite = SatelliteAt(angle);
    return satellite.empty() ? sim::DishModel::FormatAngle(angle) : satellite;
}

std::string HostSession::CardSummary() const {
    const sim::Reception card = dish_.Receives();
    // A fixed dish stands where it stands: only the switch says what comes in.
    std::string parts = options_.fixedDish ? std::string() : DishSummary();
    if (card.port >= 0 || card.horizontal >= 0 || card.highBand >= 0) {
        parts += parts.empty() ? "" : "; ";
        parts += card.port < 0 ? "switch port not set" : Format("switch port %d", card.port);
        const auto lnb = lnbs_.find(card.port);
        if (lnb != lnbs_.end()) parts += " (LNB " + lnb->second + ")";
        if (card.horizontal >= 0) parts += card.horizontal ? ", horizontal" : ", vertical";
        if (card.highBand >= 0) parts += card.highBand ? ", high band" : ", low band";
    }
    if (card.selector1 >= 0) {
        parts += parts.empty() ? "" : "; ";
        parts += Format("driver selectors %02X %02X", card.selector1, card.selector2);
    }
    return "the card receives: " + (parts.empty() ? std::string("no switch input set yet") : parts);
}

}  // namespace hostsim
