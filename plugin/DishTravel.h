// Where the dish is headed and when it should get there, as far as the
// plug-in's own gotos tell: the angle of the last goto, the stretch it set
// off from, and the moment of arrival. A tune that needs the dish there
// waits for that moment, with the object's lock free. Whatever replaces that
// travel (a new departure) or forgets it (Lost), and a newer tune, ends the
// wait at once.
#pragma once

#include <windows.h>

#include <vector>

namespace sattuner {

class DishTravel {
public:
    DishTravel() = default;
    DishTravel(const DishTravel&) = delete;
    DishTravel& operator=(const DishTravel&) = delete;
    ~DishTravel();

    // Milliseconds on a steady clock of the process.
    static ULONGLONG NowMs();

    // The degrees the dish may have to turn to reach target at nowMs: from
    // the last goto's angle, from anywhere between while it is still under
    // way, and from the farthest of the places it may have been left at
    // (candidates) when nothing tells.
    double LongestTurn(double target, const std::vector<double>& candidates, ULONGLONG nowMs) const;
    // A goto of motor position number toward target went out at nowMs and
    // takes travelMs. The dish sets off from wherever the travel before may
    // have left it; the wait under way ends.
    void Departed(LONG number, double target, double travelMs, ULONGLONG nowMs);
    // The dish may stand anywhere: the host drove it, or a goto was refused.
    // The wait under way ends.
    void Lost();

    // How long a tune that needs motor position number still waits at nowMs
    // (0: the dish is there, or nothing tells).
    DWORD RemainingMs(LONG number, ULONGLONG nowMs) const;

    // Under the object's lock: the wait a tune is about to make, ending the
    // one under way. Null when no event could be had (the tune then returns
    // at once).
    HANDLE BeginWait();
    // Under the object's lock: ends the wait under way, if any.
    void EndWait();
    // Under the object's lock, after the wait: the event is the waiter's to close.
    void Finished(HANDLE event);

private:
    bool known_ = false;      // the last goto's angle tells where the dish is headed
    bool fromKnown_ = false;  // and the stretch it set off from
    double fromLow_ = 0;      // the dish left from somewhere within these two angles
    double fromHigh_ = 0;
    double to_ = 0;
    LONG number_ = 0;  // the motor position of that goto
    ULONGLONG arrivalMs_ = 0;
    HANDLE waiting_ = nullptr;  // the event of the tune that waits; the waiter closes it
};

}  // namespace sattuner
