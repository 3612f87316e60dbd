// The simulated drivers: the failures a scenario sets on them, and the
// blocks they saw, reported in order and passed on to the equipment.
#include "HostSession.h"
#include "ResultNames.h"

namespace hostsim {

// Keeps the failures in the session first and then copies them to the driver of each present
// tuner. An empty name means both methods.
void HostSession::SetDriverFailure(const Step& step) {
    const bool fail = step.op == Op::DriverFail;
    for (const char* method : {"Get", "QuerySupported"}) {
        if (!step.name.empty() && step.name != method) continue;
        // A failure after the bus also erases a plain failure set earlier, because the driver has
        // to carry the request out before it reports the error.
        if (fail && !step.afterBus) {
            driverFailures_[method] = step.result;
        } else {
            driverFailures_.erase(method);
        }
    }
    // Only Get can fail after the bus, so a step that names QuerySupported leaves this value
    // alone. A plain failure of Get resets it, which keeps the two kinds from being set together.
    if (step.name.empty() || step.name == "Get") {
        failureAfterBus_ = fail && step.afterBus ? step.result : S_OK;
    }
    for (const auto& tuner : tuners_) SetUpDriver(tuner->filter.Driver());
    if (!fail) {
        transcript_.Note("the driver answers " +
                         (step.name.empty() ? std::string("every call") : step.name) +
                         " normally again");
    } else if (step.afterBus) {
        transcript_.Note(
            "the driver now carries out every request, its message goes on the bus, "
            "and then answers Get with " +
            ResultName(step.result) + ": a bus error after the bytes went out");
    } else {
        transcript_.Note("the driver now answers " + step.name + " with " +
                         ResultName(step.result));
    }
}

// Writes the full state, clearing what is not set, so it can be applied again to a driver that
// already has failures.
void HostSession::SetUpDriver(sim::SimDriver& driver) const {
    for (const char* method : {"Get", "QuerySupported"}) {
        const auto failure = driverFailures_.find(method);
        if (failure == driverFailures_.end()) {
            driver.ClearResult(method);
        } else {
            driver.SetResult(method, failure->second);
        }
    }
    driver.SetFailureAfterBus(failureAfterBus_);
}

// Replays the recorded calls on the dish, tuner by tuner. With mirror, resending_ gets the same
// pauses and blocks; reports may be null when only the counts are wanted.
HostSession::DriverCount HostSession::ReportDriver(std::vector<BlockReport>* reports, bool mirror) {
    DriverCount count;
    // Below zero until the first Get, which therefore has no pause before it.
    double lastGetMs = -1;
    for (const auto& tuner : tuners_) {
        sim::SimDriver& driver = tuner->filter.Driver();
        for (const sim::DriverCall& call : driver.Calls()) {
            if (call.kind == sim::DriverCall::Kind::QuerySupported) {
                if (FAILED(call.result)) {
                    transcript_.Unsupported(dish_.Now(), call.result);
                    ++count.refused;
                }
                continue;
            }
            if (call.kind != sim::DriverCall::Kind::Get) continue;
            BlockReport report;
            report.bytes = call.block;
            report.result = call.result;
            report.carriedOut = call.carriedOut;
            report.pauseSeconds = PauseBefore(call.atMs, lastGetMs);
            lastGetMs = call.atMs;
            // The clock moves before the block is accepted, so the message starts on the bus after
            // the pause and a turning dish has moved on.
            dish_.Advance(report.pauseSeconds);
            if (mirror) resending_.Advance(report.pauseSeconds);
            if (report.carriedOut) {
                ++count.carriedOut;
                const sim::DriverBlock block = sim::DriverBlock::Decode(report.bytes);
                report.answer = dish_.Accept(block);
                report.time = report.answer.busStart;
                // Has to follow Accept: for a switch message Where reads the dish's state as that
                // block left it.
                report.where = Where(report.answer);
                if (mirror) resending_.Accept(block);
            } else {
                report.time = dish_.Now();
            }
            // A block that went out and then failed counts both as carried out and as refused.
            if (FAILED(call.result)) ++count.refused;
            transcript_.Block(report);
            if (reports) reports->push_back(report);
        }
        // The next report must start with new calls, or these blocks would reach the dish twice.
        driver.ClearCalls();
    }
    return count;
}

double HostSession::PauseBefore(double atMs, double lastMs) const {
    // A timer may wake a little early: 1 ms of slack.
    if (pauseMs_ <= 0 || lastMs < 0 || atMs - lastMs < pauseMs_ - 1) return 0;
    // Charges the set pause and not the measured gap, so the simulated time does not depend on how
    // busy the machine is. With a pause of 100 ms, gaps of 99 ms and 250 ms both give 0.1 s, and
    // one of 98 ms gives 0.
    return pauseMs_ / 1000.0;
}

}  // namespace hostsim
