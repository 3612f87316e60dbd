// The gotos the plug-in makes itself (for a tune, and the store's by number
// and by name): a motor position that the user's [Satellites] names goes out
// as its angle to a motor that computes positions from the site; every other
// one as the stored position's number. Each goto with a known angle tells
// where the dish is headed and how long it takes to get there.
#include <algorithm>
#include <vector>

#include "CSatTunerPlugin.h"
#include "ComResult.h"
#include "MotorAngle.h"

namespace sattuner {

namespace {

constexpr BYTE kFraming = 0xE0;  // from the master, no reply, first transmission
constexpr BYTE kPositioner = 0x31;
constexpr BYTE kGotoAngle = 0x6E;

}  // namespace

bool CSatTunerPlugin::SendsAngle(const MotorSettings& motor, LONG number) {
    return motor.usals && motor.hasSite && motor.SatelliteOf(number) != nullptr;
}

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::GotoPosition(LONG number) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "GotoPosition", {number});
        if (SendsAngle(diseqcSettings.Current().motor, number)) {
            return GotoSlot(static_cast<BYTE>(number));  // [Satellites] numbers fit a byte
        }
        return CDiseqcControlBase::GotoPosition(number);
    });
}

// Repeated and paused as the user set, the angle as the stored goto.
HRESULT CSatTunerPlugin::GotoSlot(BYTE number) {
    const DiseqcSettings settings = diseqcSettings.Current();
    double angle = 0;
    const bool angleKnown = PositionAngle(settings.motor, number, angle);
    const bool sendsAngle = SendsAngle(settings.motor, number);
    if (sendsAngle && !angleKnown) return E_INVALIDARG;  // below the site's horizon
    if (gotoFollowsSwitchMessage) Pause(settings.pauseMs);
    DriverOutcome outcome;
    if (sendsAngle) {
        const std::array<BYTE, 2> encoded = GotoAngleBytes(angle, TurnsReversed(settings.motor));
        const BYTE message[] = {kFraming, kPositioner, kGotoAngle, encoded[0], encoded[1]};
        outcome = SendRepeated(message, sizeof message, settings.gotoRepeats, settings.pauseMs);
        // For what the plug-in believes, it is the goto of that position.
        equipment.AfterPositionerCommand(POSITIONER_GOTO, number, outcome);
    } else {
        outcome = SendPositionerCommand(POSITIONER_GOTO, number, 0, settings);
    }
    AfterGoto(number, angleKnown ? &angle : nullptr, outcome, settings.motor);
    return outcome.result;
}

void CSatTunerPlugin::AfterGoto(LONG number, const double* angle, const DriverOutcome& outcome,
                                const MotorSettings& motor) {
    if (!outcome.driverHadBlock) return;  // nothing went out: the dish stays
    if (FAILED(outcome.result) || !angle) {
        dishTravel.Lost();  // it may have set off, for somewhere no angle names
        return;
    }
    const ULONGLONG now = DishTravel::NowMs();
    double travelMs = 0;
    if (motor.degreesPerSecond > 0) {
        // Where nothing tells, the dish was almost always left at one of the
        // user's satellites.
        std::vector<double> candidates;
        for (const SatelliteEntry& entry : motor.satellites) {
            double at = 0;
            if (PositionAngle(motor, entry.number, at)) candidates.push_back(at);
        }
        const double turn = dishTravel.LongestTurn(*angle, candidates, now);
        const double seconds = std::min(TurnSeconds(turn, motor), motor.mostWaitSeconds);
        travelMs = seconds * 1000;
    }
    dishTravel.Departed(number, *angle, travelMs, now);
}

void CSatTunerPlugin::AfterHostMotorCommand(ULONG command, BYTE number,
                                            const DriverOutcome& outcome) {
    if (!outcome.driverHadBlock) return;
    switch (command) {
        case POSITIONER_STORE:  // these leave the dish where it stands
        case POSITIONER_LIMITS_OFF:
        case POSITIONER_EAST_LIMIT:
        case POSITIONER_COMMAND_76:
            break;
        case POSITIONER_GOTO: {
            // Where the plug-in sends this position's stored goto itself, the
            // host's is that very goto: the dish sets off from where the
            // travel before left it. Elsewhere no angle tells what the slot holds.
            const MotorSettings motor = diseqcSettings.Current().motor;
            double angle = 0;
            const bool own = !SendsAngle(motor, number) && PositionAngle(motor, number, angle);
            AfterGoto(number, own ? &angle : nullptr, outcome, motor);
            break;
        }
        default:
            dishTravel.Lost();
            break;
    }
}

}  // namespace sattuner
