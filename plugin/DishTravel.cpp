#include "DishTravel.h"

#include <algorithm>
#include <cmath>

namespace sattuner {

namespace {

double Farthest(double target, const std::vector<double>& candidates) {
    double most = std::fabs(target);  // 0 degrees: where a reset leaves the dish
    for (const double angle : candidates) most = std::max(most, std::fabs(target - angle));
    return most;
}

}  // namespace

DishTravel::~DishTravel() { EndWait(); }

ULONGLONG DishTravel::NowMs() {
    LARGE_INTEGER now;
    LARGE_INTEGER frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return static_cast<ULONGLONG>(now.QuadPart / frequency.QuadPart * 1000 +
                                  now.QuadPart % frequency.QuadPart * 1000 / frequency.QuadPart);
}

double DishTravel::LongestTurn(double target, const std::vector<double>& candidates,
                               ULONGLONG nowMs) const {
    if (!known_) return Farthest(target, candidates);
    double turn = std::fabs(target - to_);
    if (nowMs < arrivalMs_) {
        // On the way, the dish stands somewhere between its start and the target.
        turn = std::max(
            turn, fromKnown_ ? std::max(std::fabs(target - fromLow_), std::fabs(target - fromHigh_))
                             : Farthest(target, candidates));
    }
    return turn;
}

void DishTravel::Departed(LONG number, double target, double travelMs, ULONGLONG nowMs) {
    EndWait();  // the wait was for the travel this one replaces
    if (known_ && nowMs >= arrivalMs_) {
        fromLow_ = fromHigh_ = to_;
        fromKnown_ = true;
    } else if (known_ && fromKnown_) {
        // Turned away while still on the way: from anywhere it may have reached.
        fromLow_ = std::min(fromLow_, to_);
        fromHigh_ = std::max(fromHigh_, to_);
    } else {
        fromKnown_ = false;
    }
    known_ = true;
    to_ = target;
    number_ = number;
    arrivalMs_ = nowMs + static_cast<ULONGLONG>(std::ceil(std::max(travelMs, 0.0)));
}

void DishTravel::Lost() {
    EndWait();  // nothing tells any more when the dish gets there
    known_ = false;
    fromKnown_ = false;
    number_ = 0;
    arrivalMs_ = 0;
}

DWORD DishTravel::RemainingMs(LONG number, ULONGLONG nowMs) const {
    if (!known_ || number <= 0 || number != number_ || nowMs >= arrivalMs_) return 0;
    return static_cast<DWORD>(arrivalMs_ - nowMs);
}

HANDLE DishTravel::BeginWait() {
    EndWait();
    waiting_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return waiting_;
}

void DishTravel::EndWait() {
    if (!waiting_) return;
    SetEvent(waiting_);
    waiting_ = nullptr;
}

void DishTravel::Finished(HANDLE event) {
    if (waiting_ == event) waiting_ = nullptr;
}

}  // namespace sattuner
