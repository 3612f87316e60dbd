/*
 * Simulates the equipment on the dish cable without waiting for real time. Accept takes a request
 * block: value and selector requests are only remembered, while a DiSEqC message is put on the bus
 * record, moves the clock on by its bus time and is then routed by address and command to the
 * switches or the positioner. The dish's angle is not stored as such but computed from the last
 * entry of motions_ and the clock now_, so motions_ must never be empty. Turns go through StopAt,
 * which cuts the running motion short, then Clamp, which applies the limits, then StartTurn, which
 * appends the new one. Angles are kept toward the sky's east, and MotorEast converts wherever a
 * command speaks of the motor's own east.
 */
#include "DishModel.h"

#include <algorithm>
#include <cmath>

#include "TextFormat.h"

namespace sim {

namespace {

// Framing bytes of a command from the master (reply or not, first or repeat).
bool IsMasterCommand(BYTE framing) { return framing >= 0xE0 && framing <= 0xE3; }

// Addresses the switch listens to: any device, any LNB/switcher/SMATV, LNB,
// LNB with loop-through, switchers.
bool IsSwitchAddress(BYTE address) {
    return address == 0x00 || address == 0x10 || address == 0x11 || address == 0x12 ||
           address == 0x14 || address == 0x15;
}

// Any device, any positioner, the polar/azimuth positioner.
bool IsPositionerAddress(BYTE address) {
    return address == 0x00 || address == 0x30 || address == 0x31;
}

}  // namespace

DishModel::DishModel() : DishModel(Settings()) {}

DishModel::DishModel(const Settings& settings) : settings_(settings) {
    // A motion of zero length seeds the list, because Angle, Moving and StopAt read
    // motions_.back() without checking for an empty list.
    motions_.push_back({0, 0, settings.startAngle, settings.startAngle, false});
}

void DishModel::SetSpeed(double degreesPerSecond) {
    // Zero and negative speeds are ignored, since turn times are found by dividing by this value.
    // A turn already under way keeps the end time it was started with.
    if (degreesPerSecond > 0) settings_.degreesPerSecond = degreesPerSecond;
}

void DishModel::SetStepSize(double degreesPerStep) {
    if (degreesPerStep > 0) settings_.degreesPerStep = degreesPerStep;
}

void DishModel::SetAngle(double angle) {
    // The running motion is closed first, so that its record ends at the angle really reached. The
    // new angle then enters as a motion of zero length, which takes no time and passes no limit
    // check.
    StopAt(now_);
    motions_.push_back({now_, now_, Angle(), angle, false});
}

double DishModel::AngleAt(double time) const {
    // Only the latest motion is consulted: a time before its start gives its starting angle, not
    // the angle of an earlier motion.
    const DishMotion& motion = motions_.back();
    // This test also keeps a motion of zero length away from the division below. For a turn from 0
    // to 18 degrees in 10 s, the angle after 2.5 s is 18 * 0.25 = 4.5.
    if (time >= motion.end) return motion.toAngle;
    if (time <= motion.start) return motion.fromAngle;
    const double done = (time - motion.start) / (motion.end - motion.start);
    return motion.fromAngle + (motion.toAngle - motion.fromAngle) * done;
}

bool DishModel::Moving() const { return now_ < motions_.back().end; }

void DishModel::Advance(double seconds) {
    if (seconds > 0) now_ += seconds;
}

void DishModel::Settle() {
    const DishMotion& motion = motions_.back();
    // The clock only ever jumps forward, to the end of the turn. A continuous drive is left
    // running, and the clock stays where it is.
    if (!motion.continuous && now_ < motion.end) now_ = motion.end;
}

std::string DishModel::FormatAngle(double angle) {
    // Anything smaller would print as 0.00, so it gets no direction letter.
    if (std::fabs(angle) < 0.005) return "0.00";
    return Format("%.2f %c", std::fabs(angle), angle > 0 ? 'E' : 'W');
}

DishAnswer DishModel::Accept(const DriverBlock& block) {
    DishAnswer answer;
    answer.busStart = now_;
    switch (block.command) {
        case contract::kCommandValue:
            answer.kind = DishAnswer::Kind::Value;
            hasValue_ = true;
            lastValue_ = block.value;
            answer.effect = Format("value %ld for the driver; nothing on the dish cable",
                                   static_cast<long>(block.value));
            break;
        case contract::kCommandSwitch:
            answer.kind = DishAnswer::Kind::Selector;
            selector1_ = block.selector1;
            selector2_ = block.selector2;
            answer.effect = Format(
                "the driver selects the input by selector bytes %02X %02X; nothing "
                "on the dish cable",
                block.selector1, block.selector2);
            break;
        case contract::kCommandDiseqc:
            // The whole answer is replaced, including the start time set above; Diseqc sets it
            // again before it moves the clock. The length is capped so that a block claiming more
            // than its message field holds is not read past the field.
            answer = Diseqc(block.message,
                            std::min<size_t>(block.messageLength, contract::kMessageCapacity));
            break;
        default:
            answer.effect = Format("command %lu is none the driver knows; nothing happens",
                                   static_cast<unsigned long>(block.command));
            break;
    }
    return answer;
}

DishAnswer DishModel::Diseqc(const BYTE* bytes, size_t length) {
    DishAnswer answer;
    answer.bytes.assign(bytes, bytes + length);
    answer.busStart = now_;
    answer.busSeconds = BusSeconds(length);
    // Recorded before any check, so messages that the equipment ignores show up on the bus and
    // cost time too. Four bytes take 4 * 0.0135 + 0.015 = 0.069 s, during which a turning dish
    // keeps turning.
    messages_.push_back({now_, answer.busSeconds, answer.bytes});
    // The equipment acts once the whole message has arrived.
    now_ += answer.busSeconds;

    if (length < 3) {
        answer.effect = "too short for a DiSEqC command; the equipment ignores it";
        return answer;
    }
    if (!IsMasterCommand(bytes[0])) {
        answer.effect =
            Format("framing byte %02X is no command from the master; ignored", bytes[0]);
        return answer;
    }
    const BYTE address = bytes[1];
    const BYTE command = bytes[2];
    // Address 0x00 counts as both switch and positioner, so here the command decides which of them
    // acts on it.
    if (IsSwitchAddress(address) && (command == 0x38 || command == 0x39)) {
        const SwitchAnswer heard = switches_.Write(command, bytes + 3, length - 3);
        // A message the switches do not understand keeps the kind Other, though its effect text is
        // still passed on.
        if (heard.understood) answer.kind = DishAnswer::Kind::Switch;
        answer.missed = heard.missed;
        answer.unheard = heard.unheard;
        answer.effect = heard.effect;
        return answer;
    }
    if (IsPositionerAddress(address) && command >= 0x60 && command <= 0x6F) {
        Positioner(bytes, length, answer);
        return answer;
    }
    if (IsPositionerAddress(address) && command == 0x00) {
        Positioner(bytes, length, answer);
        return answer;
    }
    answer.effect = Format("command %02X to address %02X: no device here understands it; ignored",
                           command, address);
    return answer;
}

Reception DishModel::Receives() const {
    Reception reception;
    reception.angle = Angle();
    reception.moving = Moving();
    const SwitchPath path = switches_.Path();
    reception.cascade = path.cascade;
    reception.uncommitted = path.input;
    reception.lead = path.lead;
    reception.port = path.port;
    reception.horizontal = path.horizontal;
    reception.highBand = path.highBand;
    reception.selector1 = selector1_;
    reception.selector2 = selector2_;
    return reception;
}

void DishModel::Positioner(const BYTE* bytes, size_t length, DishAnswer& answer) {
    answer.kind = DishAnswer::Kind::Positioner;
    const BYTE command = bytes[2];
    const bool hasData = length >= 4;
    // Zero stands in for an absent byte, but a real zero has its own meaning in the drive, store
    // and goto commands, so those check hasData first.
    const BYTE data = hasData ? bytes[3] : 0;
    switch (command) {
        case 0x00:
        case 0x60: {
            const bool wasMoving = Moving();
            // Stopping comes before the text is made, though after wasMoving is read, which would
            // otherwise always be false.
            StopAt(now_);
            answer.effect = Format("%s: dish %s at %s", command == 0x00 ? "reset" : "halt",
                                   wasMoving ? "stops" : "still", FormatAngle(Angle()).c_str());
            return;
        }
        case 0x63:
            // The stored limits are kept. Setting either limit later turns both back on, the other
            // one at its old angle.
            limitsOn_ = false;
            answer.effect = "soft limits off";
            return;
        case 0x66:
        case 0x67: {
            // The limit is the angle at this moment, even in mid-turn. A turn already under way
            // keeps its target, because limits are applied only when a turn starts.
            const bool east = command == 0x66;
            (east ? hasEastLimit_ : hasWestLimit_) = true;
            (east ? eastLimit_ : westLimit_) = Angle();
            limitsOn_ = true;
            answer.effect = Format("%s limit set at %s, soft limits on", east ? "east" : "west",
                                   FormatAngle(Angle()).c_str());
            return;
        }
        case 0x68:
        case 0x69: {
            const int direction = command == 0x68 ? 1 : -1;  // the motor's own
            const char* way = direction > 0 ? "east" : "west";
            if (!hasData) {
                answer.effect = Format("drive %s without its data byte; ignored", way);
                return;
            }
            // Zero has to be caught before the split below, which would take it for a time-out of
            // no seconds.
            if (data == 0) {
                DriveWithoutEnd(direction, answer);
                return;
            }
            std::string how;
            double distance;
            // At the default speed, data 5 means 5 * 1.8 = 9 degrees.
            if (data < 0x80) {  // a time-out in seconds
                distance = data * settings_.degreesPerSecond;
                how = Format("drive %s for %d s", way, data);
            } else {  // a number of steps, as a negative byte
                // The reverse of the negation in SendPositionerCommand: five steps arrive as 0xFB,
                // and 0x100 - 0xFB = 5, or 0.5 degrees at the default step size.
                const int steps = 0x100 - data;
                distance = steps * settings_.degreesPerStep;
                how = Format("drive %s %d step%s", way, steps, steps == 1 ? "" : "s");
            }
            TurnTo(Angle() + direction * MotorEast() * distance, answer);
            // TurnTo writes the effect text itself, so the description of the command is put in
            // front afterwards. The gotos below do the same.
            answer.effect = how + ": " + answer.effect;
            return;
        }
        case 0x6A:
            if (!hasData) {
                answer.effect = "store without a slot number; ignored";
            } else if (data == 0) {
                answer.effect = "slot 0 is the reference position; nothing stored";
            } else {
                slots_[data] = Angle();
                answer.effect = Format("slot %d = %s", data, FormatAngle(Angle()).c_str());
            }
            return;
        case 0x6B:
            if (!hasData) {
                answer.effect = "goto without a slot number; ignored";
                return;
            }
            if (data == 0) {
                TurnTo(0, answer);
                answer.effect = "goto reference 0: " + answer.effect;
                return;
            }
            // Looked up with count, because indexing an unknown slot would create it at angle 0
            // and send the dish there.
            if (slots_.count(data) == 0) {
                answer.effect = Format("slot %d holds no position: dish stays at %s", data,
                                       FormatAngle(Angle()).c_str());
                return;
            }
            TurnTo(slots_[data], answer);
            answer.effect = Format("goto slot %d: ", data) + answer.effect;
            return;
        case 0x6E: {
            if (length < 5) {
                answer.effect = "goto angle without both data bytes; ignored";
                return;
            }
            const int direction = bytes[3] >> 4;
            if (direction != 0xE && direction != 0xD) {
                answer.effect = Format(
                    "goto angle with direction nibble %X (E east, D west); ignored", direction);
                return;
            }
            // The low 12 bits hold sixteenths of a degree: E0 FC gives 0x0FC = 252, and 252 / 16 =
            // 15.75 degrees to the motor's east. At a site south of the equator the same bytes
            // give -15.75, the sky's west.
            const double degrees = (((bytes[3] & 0x0F) << 8) | bytes[4]) / 16.0;
            const double target = (direction == 0xE ? degrees : -degrees) * MotorEast();
            TurnTo(target, answer);
            answer.effect = "goto angle " + FormatAngle(target) + ": " + answer.effect;
            return;
        }
        default:
            answer.effect = Format("positioner command %02X not understood; ignored", command);
            return;
    }
}

void DishModel::StopAt(double time) {
    DishMotion& motion = motions_.back();
    if (time < motion.end) {
        // The angle must be worked out before the end is changed, since AngleAt would otherwise
        // take the motion as finished and return the old target. A motion that is already over is
        // left untouched.
        motion.toAngle = AngleAt(time);
        motion.end = time;
        motion.continuous = false;
    }
}

double DishModel::Clamp(double angle) const {
    angle = std::max(-settings_.mechanicalLimit, std::min(settings_.mechanicalLimit, angle));
    // Each soft limit holds the dish on the side of the motor's own direction.
    const int east = MotorEast();
    // Multiplying by the motor's east lets one comparison serve both hemispheres. South of the
    // equator, with the east limit at -30, a wanted -40 gives (-40 + 30) * -1 = 10, which is past
    // the limit, so the dish is held at -30.
    if (limitsOn_ && hasEastLimit_ && (angle - eastLimit_) * east > 0) angle = eastLimit_;
    if (limitsOn_ && hasWestLimit_ && (angle - westLimit_) * east < 0) angle = westLimit_;
    return angle;
}

// The huge angle lies beyond every limit, so Clamp brings it back to whichever limit applies
// first, or to the mechanical one when no soft limit does.
double DishModel::EndOfTravel(int direction) const { return Clamp(direction * 1e9); }

// A polar mount faces the equator: south of it, the motor looks north.
int DishModel::MotorEast() const { return settings_.siteLatitude < 0 ? -1 : 1; }

void DishModel::TurnTo(double wanted, DishAnswer& answer) {
    // The new turn starts from where the dish is now, so a command in mid-turn replaces the old
    // target instead of waiting for it.
    StopAt(now_);
    const double from = Angle();
    const double target = Clamp(wanted);
    std::string limit;
    // The tolerance keeps rounding errors from being reported as a limit.
    if (std::fabs(target - wanted) > 1e-9) {
        // Held back from the motor's west: at its west limit.
        const bool west = (target - wanted) * MotorEast() > 0;
        limit = Format(" (held at the %s limit)", west ? "west" : "east");
    }
    const double seconds = std::fabs(target - from) / settings_.degreesPerSecond;
    // No motion is recorded and turns stays false. This is also the outcome when the dish already
    // rests at the limit that holds it back.
    if (seconds < 1e-9) {
        answer.effect = "dish already at " + FormatAngle(from) + limit;
        return;
    }
    StartTurn(from, target, seconds, false, answer);
    answer.effect = Format("dish turns %s -> %s in %.1f s", FormatAngle(from).c_str(),
                           FormatAngle(target).c_str(), seconds) +
                    limit;
}

void DishModel::StartTurn(double from, double target, double seconds, bool continuous,
                          DishAnswer& answer) {
    // The caller must have called StopAt first, so that motions follow one another without
    // overlapping.
    motions_.push_back({now_, now_ + seconds, from, target, continuous});
    answer.turns = true;
    answer.continuous = continuous;
    answer.fromAngle = from;
    answer.toAngle = target;
    answer.turnSeconds = seconds;
}

void DishModel::DriveWithoutEnd(int direction, DishAnswer& answer) {
    StopAt(now_);
    const double from = Angle();
    // The direction is turned from the motor's into the sky's here, while the text keeps the
    // motor's word. South of the equator, driving east with no soft limit ends at -80 by default.
    const double target = EndOfTravel(direction * MotorEast());
    const double seconds = std::fabs(target - from) / settings_.degreesPerSecond;
    const char* way = direction > 0 ? "east" : "west";
    if (seconds < 1e-9) {
        answer.effect = Format("drive %s: dish already at the end of travel, %s", way,
                               FormatAngle(from).c_str());
        return;
    }
    // Marked continuous so that Settle does not wait for it, although the end of travel gives the
    // motion a known end.
    StartTurn(from, target, seconds, true, answer);
    answer.effect = Format("drive %s until halted: dish turns from %s, reaches %s after %.1f s",
                           way, FormatAngle(from).c_str(), FormatAngle(target).c_str(), seconds);
}

}  // namespace sim
