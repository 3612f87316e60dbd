/*
 * Decides whether a scenario involves a motor by testing its steps in order and stopping at the
 * first that counts.
 */
#include "FixedDish.h"

namespace hostsim {

namespace {

// DiSEqC addresses of a positioner: any, polar, elevation.
bool ForThePositioner(const std::vector<BYTE>& message) {
    // The size test comes first because the address is the second byte: E0 31 60 counts, a lone E0
    // does not.
    return message.size() >= 2 && message[1] >= 0x30 && message[1] <= 0x32;
}

bool TurnsTheDish(const Step& step) {
    switch (step.op) {
        case Op::DishSpeed:
        case Op::DishAngle:
        case Op::DishStep:
        case Op::Positioner:
        case Op::GotoX:
        case Op::Store:
        case Op::Goto:
        case Op::GotoPosition:
            return true;
        case Op::Tune:
            // A tune without a motor position above 0 leaves the dish alone.
            return !step.nullName && step.tune.motorPosition > 0;
        case Op::Raw:
            return !step.nullName && ForThePositioner(step.bytes);
        default:
            return false;
    }
}

}  // namespace

bool TurnsTheDish(const Scenario& scenario) {
    for (const Step& step : scenario.steps) {
        if (TurnsTheDish(step)) return true;
    }
    return false;
}

}  // namespace hostsim
