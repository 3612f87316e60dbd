// The equipment on the dish cable behind the simulated driver: a DiSEqC 1.0
// committed multiswitch, which takes port, polarisation and band from its
// message (a cheap one misses the first message after each change of input),
// or a DiSEqC 1.1 cascade of an uncommitted switch and committed switches
// behind it (SwitchCascade), and a DiSEqC 1.2 positioner with stored slots, soft limits and a
// set turning speed. It takes the request blocks the driver carried out, puts
// their DiSEqC messages on a simulated bus and answers what the equipment
// did, and it tells what the card's input receives. Time is computed, never
// waited for.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "DriverBlock.h"
#include "SwitchCascade.h"

namespace sim {

// One stretch of the dish's turning: from (start, fromAngle) to (end, toAngle).
// Angles in degrees, toward the sky's east positive.
struct DishMotion {
    double start = 0;
    double end = 0;
    double fromAngle = 0;
    double toAngle = 0;
    bool continuous = false;  // a drive without end, until halt or a limit
};

// One message on the 22 kHz bus.
struct BusMessage {
    double start = 0;    // seconds of simulated time
    double seconds = 0;  // bytes and the silence after them
    std::vector<BYTE> bytes;
};

// What the equipment made of one block.
struct DishAnswer {
    enum class Kind { Value, Selector, Switch, Positioner, Other };
    Kind kind = Kind::Other;
    std::vector<BYTE> bytes;  // the DiSEqC message (empty for driver-only blocks)
    double busStart = 0;      // when the block arrived and its message went out
    double busSeconds = 0;    // 0 for driver-only blocks
    std::string effect;       // the equipment's answer, in words
    bool missed = false;      // a switch message the switch let pass by
    bool unheard = false;     // a switch message no switch of its kind stood in the way of
    bool turns = false;       // the dish started turning
    double fromAngle = 0;     // when it turns
    double toAngle = 0;       // where it ends up (for a continuous drive: the limit)
    double turnSeconds = 0;   // how long it turns
    bool continuous = false;
};

// What reaches the card's input at a moment.
struct Reception {
    double angle = 0;  // of the dish, degrees east positive
    bool moving = false;
    // An uncommitted switch nearest the card (a cascade): its input as its
    // messages set it (-1: not yet), and what that input leads to.
    bool cascade = false;
    int uncommitted = -1;
    InputLead lead = InputLead::Nothing;
    // The committed switch's input as its messages set it (in a cascade, the
    // one behind the uncommitted input); -1 until a message set that part.
    int port = -1;        // 0 to 3: which LNB
    int horizontal = -1;  // 1 horizontal (or left-hand circular), 0 vertical
    int highBand = -1;    // 1 the LNB's high band, 0 its low band
    // The driver's own selector bytes; -1 until a selector request came.
    int selector1 = -1;
    int selector2 = -1;
};

class DishModel {
public:
    struct Settings {
        double degreesPerSecond = 1.8;
        double degreesPerStep = 0.1;  // one step of a "drive n steps" command
        double startAngle = 0;
        double mechanicalLimit = 80;  // the mount turns no further either way
        // Degrees, north positive. A mount south of the equator faces north:
        // the motor's own east (E in a goto angle, drive east, the east
        // limit) is the sky's west there.
        double siteLatitude = 0;
    };

    // 22 kHz tone: 13.5 ms per byte (9 bits of 1.5 ms), 15 ms quiet after.
    static constexpr double kSecondsPerByte = 0.0135;
    static constexpr double kSilenceSeconds = 0.015;
    static double BusSeconds(size_t bytes) { return bytes * kSecondsPerByte + kSilenceSeconds; }

    DishModel();
    explicit DishModel(const Settings& settings);

    void SetSpeed(double degreesPerSecond);
    void SetStepSize(double degreesPerStep);
    // The installer turns the dish by hand: no bus message, no motion record.
    void SetAngle(double angle);
    // A cheap switch: a committed-switch message that would change its input
    // works only as the second switch message in a row asking for that input
    // (framed E0 or E1 alike); one for the input it has passes. Messages to
    // other devices come between without breaking the row.
    void SetMissesFirst(bool missesFirst) { switches_.SetMissesFirst(missesFirst); }
    bool MissesFirst() const { return switches_.MissesFirst(); }
    // The switches on the cable: a committed switch alone until an
    // uncommitted input is given a lead.
    SwitchCascade& Switches() { return switches_; }
    const SwitchCascade& Switches() const { return switches_; }

    // A block the driver carried out, at the current simulated time.
    DishAnswer Accept(const DriverBlock& block);

    // Simulated time passes (the host waits).
    void Advance(double seconds);
    // The host waits until the dish is still; a continuous drive is not waited for.
    void Settle();

    double Now() const { return now_; }
    double Angle() const { return AngleAt(now_); }
    double AngleAt(double time) const;
    bool Moving() const;

    // Switch state as the committed-switch messages left it (-1: none yet);
    // in a cascade, of the committed switch the card reaches.
    int CommittedPort() const { return switches_.Path().port; }
    int CommittedBits() const { return switches_.CommittedBits(); }
    Reception Receives() const;
    // Selector bytes of the last driver-side selection (-1: none yet).
    int Selector1() const { return selector1_; }
    int Selector2() const { return selector2_; }
    bool HasValue() const { return hasValue_; }
    LONG LastValue() const { return lastValue_; }

    const std::map<int, double>& Slots() const { return slots_; }
    bool LimitsOn() const { return limitsOn_; }
    bool HasEastLimit() const { return hasEastLimit_; }
    bool HasWestLimit() const { return hasWestLimit_; }
    double EastLimit() const { return eastLimit_; }
    double WestLimit() const { return westLimit_; }

    const std::vector<DishMotion>& Motions() const { return motions_; }
    const std::vector<BusMessage>& Messages() const { return messages_; }

    // "15.75 E", "30.00 W", "0.00".
    static std::string FormatAngle(double angle);

private:
    DishAnswer Diseqc(const BYTE* bytes, size_t length);
    void Positioner(const BYTE* bytes, size_t length, DishAnswer& answer);
    void StopAt(double time);
    void TurnTo(double target, DishAnswer& answer);
    // Records a turn from now on and tells the answer about it.
    void StartTurn(double from, double target, double seconds, bool continuous, DishAnswer& answer);
    // direction: the motor's own, +1 east, -1 west.
    void DriveWithoutEnd(int direction, DishAnswer& answer);
    double Clamp(double angle) const;
    // The furthest the dish may go in a direction of the sky (+1 east, -1 west).
    double EndOfTravel(int direction) const;
    // The sky's direction of the motor's own east: +1 east, -1 west.
    int MotorEast() const;

    Settings settings_;
    double now_ = 0;
    double restAngle_ = 0;  // angle when no motion is under way
    bool hasMotion_ = false;
    DishMotion motion_;  // the latest motion (may be over)
    std::vector<DishMotion> motions_;
    std::vector<BusMessage> messages_;

    SwitchCascade switches_;
    int selector1_ = -1;
    int selector2_ = -1;
    bool hasValue_ = false;
    LONG lastValue_ = 0;

    std::map<int, double> slots_;
    bool limitsOn_ = false;
    bool hasEastLimit_ = false;
    bool hasWestLimit_ = false;
    double eastLimit_ = 0;
    double westLimit_ = 0;
};

}  // namespace sim
