// Ratio measurement on a shared, noisy machine: both sides of a ratio run
// interleaved in one process, in rounds after a warm-up, and each side's
// figure is the median of its rounds.
#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

struct Figures {
    double pluginMicros;     // median time of one plug-in operation
    double referenceMicros;  // median time of one reference operation
    double Ratio() const { return pluginMicros / referenceMicros; }
};

inline double Now() {
    static const double ticksPerMicro = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e6;
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return static_cast<double>(ticks.QuadPart) / ticksPerMicro;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Times `perRound` calls of each side, alternating sides every round.
// between() runs outside the timed parts (to drop recorded calls, say).
inline Figures Interleaved(
    const std::function<void()>& plugin, const std::function<void()>& reference, int perRound,
    int rounds, const std::function<void()>& between = [] {}) {
    for (int i = 0; i < perRound; ++i) {
        plugin();
        reference();
    }
    between();
    std::vector<double> pluginRounds;
    std::vector<double> referenceRounds;
    for (int round = 0; round < rounds; ++round) {
        const bool pluginFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            const bool isPlugin = (side == 0) == pluginFirst;
            const std::function<void()>& work = isPlugin ? plugin : reference;
            const double start = Now();
            for (int i = 0; i < perRound; ++i) work();
            const double elapsed = (Now() - start) / perRound;
            (isPlugin ? pluginRounds : referenceRounds).push_back(elapsed);
            between();
        }
    }
    return {Median(pluginRounds), Median(referenceRounds)};
}

}  // namespace bench
