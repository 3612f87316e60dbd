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

std::string HostSession::LnbNow() const {
    const sim::Reception card = dish_.Receives();
    std::pair<int, int> path = {-1, card.port};
    if (card.cascade) {
        if (card.uncommitted < 0) return std::string();
        path = {card.uncommitted, card.lead == sim::InputLead::Lnb ? -1 : card.port};
        if (card.lead == sim::InputLead::Nothing) return std::string();
    }
    if (card.lead != sim::InputLead::Lnb && path.second < 0) return std::string();
    const auto lnb = lnbs_.find(path);
    return lnb == lnbs_.end() ? std::string() : lnb->second;
}

std::string HostSession::Where(const sim::DishAnswer& answer) const {
    if (answer.missed || answer.unheard) return std::string();
    if (answer.kind == sim::DishAnswer::Kind::Switch) {
        const std::string lnb = LnbNow();
        return lnb.empty() ? std::string() : "LNB " + lnb;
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
    const std::string switches = SwitchSummary();
    if (!switches.empty()) parts += (parts.empty() ? "" : "; ") + switches;
    if (card.selector1 >= 0) {
        parts += parts.empty() ? "" : "; ";
        parts += Format("driver selectors %02X %02X", card.selector1, card.selector2);
    }
    return "the card receives: " + (parts.empty() ? std::string("no switch input set yet") : parts);
}

// "switch port 1 (LNB Hot Bird 13E), horizontal, low band"; in a cascade
// "uncommitted input 2, committed port 1 (LNB Astra 23.5E), horizontal,
// high band"; "" while no message set anything.
std::string HostSession::SwitchSummary() const {
    const sim::Reception card = dish_.Receives();
    if (card.port < 0 && card.horizontal < 0 && card.highBand < 0 && card.uncommitted < 0) {
        return std::string();
    }
    const std::string lnb = LnbNow();
    const std::string named = lnb.empty() ? std::string() : " (LNB " + lnb + ")";
    std::string text;
    if (card.cascade) {
        text = Format("uncommitted input %d", card.uncommitted);
        if (card.lead == sim::InputLead::Lnb) return text + named;
        if (card.lead == sim::InputLead::Nothing) return text + ", which leads to nothing";
        text += ", committed ";
    } else {
        text = "switch ";
    }
    text += card.port < 0 ? "port not set" : Format("port %d", card.port);
    text += named;
    if (card.horizontal >= 0) text += card.horizontal ? ", horizontal" : ", vertical";
    if (card.highBand >= 0) text += card.highBand ? ", high band" : ", low band";
    return text;
}

}  // namespace hostsim
