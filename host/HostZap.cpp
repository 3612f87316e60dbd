// A zap: the host's tune request, the blocks the driver got for it, the
// same zap from a resending host, the plug-in's wait for the dish and the
// host's wait for a picture, and then what the channel needs next to what
// the card receives.
#include <algorithm>
#include <cmath>

#include "ChannelNeeds.h"
#include "HostSession.h"
#include "ResultNames.h"
#include "TextFormat.h"
#include "ZapRequest.h"

namespace hostsim {

namespace {

using sim::Format;

// A cascade's row in the picture: "input 2, port 1", or "input 3" for an
// input without a committed switch.
std::string PathRow(int input, int port) {
    return port < 0 ? Format("input %d", input) : Format("input %d, port %d", input, port);
}

// How long the dish turned in the motions from index first on (drives
// without end aside). A goto that comes while the dish turns, such as a
// repeat, cuts the turn before it short.
double TurnedSince(const sim::DishModel& dish, size_t first) {
    double seconds = 0;
    const std::vector<sim::DishMotion>& motions = dish.Motions();
    for (size_t i = first; i < motions.size(); ++i) {
        if (!motions[i].continuous) seconds += motions[i].end - motions[i].start;
    }
    return seconds;
}

// A wait the plug-in made, as the simulated clock counts it: in steps of
// 10 ms, so that the clock stays the same from run to run; the time a tune
// takes without a wait counts as none.
double CountedWaitSeconds(double waitedMs) {
    constexpr double kLeastWaitMs = 100;
    if (waitedMs < kLeastWaitMs) return 0;
    return std::floor(waitedMs / 10.0) / 100.0;
}

// From start (the zap's start) to the moment, within the lock wait after the
// tune returned (now), when the dish stands within 0.5 degrees of the
// satellite and the switch is right; -1 for no signal.
double TimeToPicture(const sim::DishModel& dish, const ChannelNeeds& needs, double start,
                     double lockWaitSeconds) {
    constexpr double kPictureTolerance = 0.5;  // degrees
    ChannelNeeds switchOnly = needs;
    switchOnly.dish = false;
    if (!Shortfall(switchOnly, dish.Receives()).empty()) return -1;
    const double ready = dish.Now();
    double at = ready;
    if (needs.dish) {
        const std::vector<sim::DishMotion>& motions = dish.Motions();
        if (!motions.empty() && !motions.back().continuous) at = std::max(at, motions.back().end);
        if (dish.Moving() && (motions.empty() || motions.back().continuous)) return -1;
        if (std::fabs(dish.AngleAt(at) - needs.angle) > kPictureTolerance) return -1;
    }
    if (at > ready + lockWaitSeconds) return -1;
    return at - start;
}

}  // namespace

void HostSession::Tune(const Step& step) {
    ZapRecord zap;
    zap.line = step.line;
    zap.restartLine = restartLine_;
    restartLine_ = 0;
    zap.pass = static_cast<int>(passes_.size()) - 1;
    zap.label = step.name;
    zap.tune = step.tune;
    zap.nullRequest = step.nullName;
    ZapMark mark;
    mark.time = dish_.Now();
    mark.label = !step.name.empty() ? step.name
                 : step.nullName    ? "(no request)"
                                    : std::to_string(step.tune.frequency) + " " +
                                       PolarisationName(step.tune.polarisation);
    const size_t pluginMotions = dish_.Motions().size();
    const size_t resendingMotions = resending_.Motions().size();
    std::vector<BlockReport> reports;
    if (step.nullName) {
        zap.result = plugin_->Tune(nullptr);
        transcript_.Call("Tune(null)", zap.result);
    } else {
        ZapRequest request(step);
        const TuneValues& tune = step.tune;
        std::string what =
            Format("%ld kHz %s, %ld Bd, LNB %ld/%ld kHz, switch type %ld, LNB index %ld, motor %ld",
                   static_cast<long>(tune.frequency), PolarisationName(tune.polarisation),
                   static_cast<long>(tune.symbolRate), static_cast<long>(tune.lowFrequency),
                   static_cast<long>(tune.highFrequency), static_cast<long>(tune.switchType),
                   static_cast<long>(tune.lnbIndex), static_cast<long>(tune.motorPosition));
        if (step.locator == LocatorKind::Plain) what += ", a plain locator";
        if (step.locator == LocatorKind::None) what += ", no locator";
        if (!step.withProperties) what += ", no property component";
        for (const std::string& name : step.without) what += ", without " + name;
        const double calledMs = sim::CallClockMs();
        zap.result = plugin_->Tune(request.Get());
        const double returnedMs = sim::CallClockMs();
        transcript_.Call("Tune(" + what + ")", zap.result);
        if (motorWaits_) {
            // The plug-in's wait for the dish: from its last driver request on.
            double lastCallMs = calledMs;
            for (const auto& tuner : tuners_) {
                for (const sim::DriverCall& call : tuner->filter.Driver().Calls()) {
                    lastCallMs = std::max(lastCallMs, call.atMs);
                }
            }
            zap.plugin.waitSeconds = CountedWaitSeconds(returnedMs - lastCallMs);
        }
        const std::string asked = request.AskedFor();
        if (!asked.empty()) transcript_.Note("the plug-in read " + asked);
        if (!request.Balanced()) {
            imbalances_.push_back(Format("line %d: the tune request", step.line));
            transcript_.Note("the plug-in left references on the tune request");
        }
    }
    const DriverCount count = ReportDriver(&reports, false);
    for (const BlockReport& report : reports) {
        zap.plugin.pauseSeconds += report.pauseSeconds;
        if (report.carriedOut) CountBlock(zap.plugin, report.answer);
    }
    const double resendingStart = resending_.Now();
    PlayResending(step, reports, zap.resending);
    if (zap.plugin.waitSeconds > 0) {
        mark.waitStart = dish_.Now();
        mark.waitSeconds = zap.plugin.waitSeconds;
        dish_.Advance(zap.plugin.waitSeconds);
        transcript_.Note(
            Format("the plug-in's tune waited %.2f s for the dish", zap.plugin.waitSeconds));
    }
    if (lockWaitSeconds_ >= 0 && !step.nullName && SUCCEEDED(zap.result) && count.refused == 0) {
        const ChannelNeeds needs = NeedsOf(step.tune, NeededSlots(), dish_.Switches());
        zap.pictureChecked = true;
        zap.plugin.pictureSeconds = TimeToPicture(dish_, needs, mark.time, lockWaitSeconds_);
        mark.pictureChecked = true;
        mark.pictureSeconds = zap.plugin.pictureSeconds;
        mark.lockWaitEnd = dish_.Now() + lockWaitSeconds_;
        zap.resending.pictureSeconds =
            TimeToPicture(resending_, needs, resendingStart, lockWaitSeconds_);
        transcript_.Note(
            zap.plugin.pictureSeconds < 0
                ? std::string("no signal within the host's lock wait")
                : Format("picture %.2f s after the zap's start", zap.plugin.pictureSeconds));
    }
    SettleDishes();
    zap.plugin.turnSeconds = TurnedSince(dish_, pluginMotions);
    zap.resending.turnSeconds = TurnedSince(resending_, resendingMotions);
    zap.plugin.endAngle = dish_.Angle();
    zap.resending.endAngle = resending_.Angle();
    transcript_.Note(CardSummary());

    // What the channel needs, next to what each card receives now.
    if (step.nullName) {
        zap.uncheckedWhy = "no request";
    } else if (FAILED(zap.result)) {
        zap.uncheckedWhy = "Tune -> " + ResultName(zap.result);
    } else if (count.refused > 0) {
        zap.uncheckedWhy = "the driver refused a request";
    } else {
        zap.checked = true;
        const ChannelNeeds needs = NeedsOf(step.tune, NeededSlots(), dish_.Switches());
        const AngleNamer name = [this](double angle) { return NameOf(angle); };
        zap.needs = DescribeNeeds(needs, name);
        zap.pluginGets = {DescribeReception(needs, dish_.Receives(), name),
                          Shortfall(needs, dish_.Receives())};
        zap.resendingGets = {DescribeReception(needs, resending_.Receives(), name),
                             Shortfall(needs, resending_.Receives())};
        transcript_.Note("the channel needs " + zap.needs +
                         (zap.pluginGets.shortfall.empty()
                              ? ": delivered"
                              : ": MISMATCH, " + zap.pluginGets.shortfall + " wrong"));
        mark.checked = true;
        mark.needsDish = needs.dish;
        mark.needAngle = needs.angle;
        mark.mismatch = !zap.pluginGets.shortfall.empty();
        mark.note = "needs " + zap.needs + "; the card gets " + zap.pluginGets.gets;
    }
    mark.endTime = dish_.Now();
    MarkInputs(step, zap, mark);
    marks_.push_back(mark);
    zaps_.push_back(zap);
}

// The switch input a zap needs and the one the card got, as the picture's
// rows name them, with the pass and what the plug-in sent for it.
void HostSession::MarkInputs(const Step& step, const ZapRecord& zap, ZapMark& mark) const {
    mark.pass = zap.pass;
    mark.messages = zap.plugin.messages;
    mark.repeats = zap.plugin.repeats;
    if (step.nullName) return;
    const ChannelNeeds needs = NeedsOf(step.tune, {}, dish_.Switches());
    const sim::Reception card = dish_.Receives();
    if (needs.uncommitted) {
        if (needs.input >= 0 && (!needs.committed || needs.port >= 0)) {
            mark.needInput = PathRow(needs.input, needs.committed ? needs.port : -1);
        }
        mark.gotInput = card.uncommitted < 0 ? std::string("not set")
                        : card.lead != sim::InputLead::CommittedSwitch
                            ? PathRow(card.uncommitted, -1)
                        : card.port < 0 ? PathRow(card.uncommitted, -1) + ", port not set"
                                        : PathRow(card.uncommitted, card.port);
    } else if (needs.committed) {
        if (needs.port >= 0) mark.needInput = Format("port %d", needs.port);
        mark.gotInput = card.port >= 0 ? Format("port %d", card.port) : std::string("not set");
    } else if (needs.selectors) {
        mark.needInput = Format("selectors %02X %02X", needs.selector1, needs.selector2);
        mark.gotInput = card.selector1 >= 0
                            ? Format("selectors %02X %02X", card.selector1, card.selector2)
                            : std::string("not set");
    }
    if (mark.needInput.empty()) return;
    mark.polarBand = std::string(PolarisationName(step.tune.polarisation)) +
                     (NeedsHighBand(step.tune) ? " high" : " low");
    if (!zap.checked) {
        mark.gotInput.clear();
        return;
    }
    const std::string& shortfall = zap.pluginGets.shortfall;
    mark.dishWrong = shortfall.find("dish") != std::string::npos;
    mark.inputWrong = !shortfall.empty() && shortfall != "dish";
}

}  // namespace hostsim
