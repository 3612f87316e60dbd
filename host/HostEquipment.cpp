// The scenario's equipment and session lines: the site, the dish, the
// satellites and LNBs, the switch's kind, the host's lock wait, the passes
// and the time that passes. None of them calls the plug-in.
#include <cmath>

#include "HostSession.h"
#include "HostText.h"
#include "TextFormat.h"

namespace hostsim {

using sim::Format;

// Latitude comes first, north and east positive: -33.9 and 18.4 are noted as "33.90 S, 18.40 E".
// Until hasSite_ is set, no satellite is matched to a dish angle.
void HostSession::SetSite(const Step& step) {
    site_ = {step.number, step.number2};
    hasSite_ = true;
    transcript_.Note(Format("site %.2f %c, %.2f %c", std::fabs(step.number),
                            step.number < 0 ? 'S' : 'N', std::fabs(step.number2),
                            step.number2 < 0 ? 'W' : 'E'));
}

// Each change of the equipment goes to dish_ and resending_ alike; a setting given to one alone
// would make them differ for a reason other than the messages they receive.
void HostSession::SetDishSpeed(const Step& step) {
    dish_.SetSpeed(step.number);
    resending_.SetSpeed(step.number);
    transcript_.Note(Format("the dish turns at %.2f degrees per second", step.number));
}

void HostSession::SetDishStep(const Step& step) {
    dish_.SetStepSize(step.number);
    resending_.SetStepSize(step.number);
    transcript_.Note(Format("one drive step turns the dish %.3f degrees", step.number));
}

// Sets the angle on both dishes directly, with no message on the bus and no call to the plug-in.
void HostSession::SetDishAngle(const Step& step) {
    dish_.SetAngle(step.number);
    resending_.SetAngle(step.number);
    transcript_.Note("the installer turns the dish by hand to " +
                     sim::DishModel::FormatAngle(step.number));
}

void HostSession::NameSatellite(const Step& step) {
    // A name used again replaces the earlier position. The orbital position is stored, not the
    // motor angle, so a site given later still applies to it.
    satellites_[step.name] = step.number;
    std::string text = step.name + " at " + sim::DishModel::FormatAngle(step.number);
    if (hasSite_) {
        text += SatelliteVisible(site_, step.number)
                    ? ": motor angle " + sim::DishModel::FormatAngle(MotorAngle(site_, step.number))
                    : ": below the horizon here";
    }
    transcript_.Note(text);
}

void HostSession::NameLnb(const Step& step) {
    const int port = static_cast<int>(step.value1);
    // The key is the uncommitted input and the committed port, with -1 for a part that is absent:
    // {-1, 2} is port 2 of a plain switch, {3, -1} an LNB right on input 3, {3, 1} port 1 behind
    // input 3. LnbNow builds its key the same way.
    lnbs_[{step.lnbInput, port}] = step.name;
    if (step.lnbInput < 0) {
        transcript_.Note(Format("switch port %d: LNB %s", port, step.name.c_str()));
        return;
    }
    // Only an uncommitted input has a lead to set; the plain switch port has returned above.
    const sim::InputLead lead = port < 0 ? sim::InputLead::Lnb : sim::InputLead::CommittedSwitch;
    dish_.Switches().SetLead(step.lnbInput, lead);
    resending_.Switches().SetLead(step.lnbInput, lead);
    transcript_.Note(port < 0 ? Format("uncommitted input %d: LNB %s, with no committed switch "
                                       "between",
                                       step.lnbInput, step.name.c_str())
                              : Format("uncommitted input %d, committed port %d: LNB %s",
                                       step.lnbInput, port, step.name.c_str()));
}

void HostSession::SetSwitchModel(const Step& step) {
    dish_.SetMissesFirst(step.missesFirst);
    resending_.SetMissesFirst(step.missesFirst);
    transcript_.Note(step.missesFirst
                         ? "the switch now misses the first message after each change of input: "
                           "it takes a new input only from a second switch message in a row"
                         : "the switch now takes every message");
}

void HostSession::SetLockWait(const Step& step) {
    // The scenario gives milliseconds and the session keeps seconds: 1500 becomes 1.5.
    lockWaitSeconds_ = step.number / 1000.0;
    transcript_.Note(Format("after each tune the host waits %.0f ms for a picture", step.number));
}

void HostSession::StartPass(const Step& step) {
    // The start is a time on the dish's simulated clock, the same clock that the picture takes its
    // end time from.
    passes_.push_back({step.line, step.name, dish_.Now()});
    transcript_.Note("pass " + Quoted(step.name) +
                     ": the zap summary adds up the zaps from here on apart");
}

void HostSession::Wait(const Step& step) {
    // Both dishes advance before the note is built, so the summary tells where the dish stands
    // after the wait.
    dish_.Advance(step.number);
    resending_.Advance(step.number);
    transcript_.Note(Format("%.1f s pass", step.number) +
                     (options_.fixedDish ? std::string() : "; " + DishSummary()));
}

// Settles both dishes in one call, so neither is left behind the other.
void HostSession::SettleDishes() {
    dish_.Settle();
    resending_.Settle();
}

}  // namespace hostsim
