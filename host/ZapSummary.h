// Every zap (tune request) of a run: what the channel needs next to what the
// card receives, through the plug-in and from a host that resends the switch
// selection and the goto on every zap, and what each of them cost.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "Scenario.h"
#include "Transcript.h"

namespace hostsim {

struct ZapCost {
    int blocks = 0;    // requests the driver carried out, refused afterwards or not
    int messages = 0;  // of them, DiSEqC messages on the bus
    double busSeconds = 0;
    double turnSeconds = 0;
    double endAngle = 0;  // where the dish is once the zap is over
};

// What the card receives once a zap is over, in the terms of the needs.
struct ZapDelivery {
    std::string gets;       // e.g. "Hot Bird 13E, port 1 H high"
    std::string shortfall;  // the parts that differ from the needs; "" when none
};

struct ZapRecord {
    int line = 0;
    int restartLine = 0;  // the host restarted at this line, just before this zap (0: no)
    std::string label;
    TuneValues tune;
    bool nullRequest = false;
    HRESULT result = S_OK;
    ZapCost plugin;     // through the plug-in
    ZapCost resending;  // a host resending switch and goto every time
    // Compared only when the tune went through and the driver refused nothing.
    bool checked = false;
    std::string uncheckedWhy;
    std::string needs;  // e.g. "Astra 19.2E, port 1 H high"
    ZapDelivery pluginGets;
    ZapDelivery resendingGets;
};

struct MismatchCount {
    int plugin = 0;
    int resending = 0;
};

MismatchCount CountMismatches(const std::vector<ZapRecord>& zaps);

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps);

}  // namespace hostsim
