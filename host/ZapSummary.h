// The cost of every zap (tune request) of a run, next to what a host that
// resends the switch selection and the goto on every zap would have cost.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Scenario.h"
#include "Transcript.h"

namespace hostsim {

struct ZapCost {
    int blocks = 0;    // requests the driver accepted
    int messages = 0;  // of them, DiSEqC messages on the bus
    double busSeconds = 0;
    double turnSeconds = 0;
    double endAngle = 0;  // where the dish is once the zap is over
};

struct ZapRecord {
    int line = 0;
    std::string label;
    TuneValues tune;
    bool nullRequest = false;
    HRESULT result = S_OK;
    ZapCost plugin;     // through the plug-in
    ZapCost resending;  // a host resending switch and goto every time
};

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps);

}  // namespace hostsim
