// Every zap (tune request) of a run: what the channel needs next to what the
// card receives, through the plug-in and from a host that resends the switch
// selection and the goto on every zap, and what each of them cost, with a
// subtotal for each pass the scenario names.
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
    int repeats = 0;   // of those, repeats (framing E1) that the settings asked for
    double busSeconds = 0;
    double pauseSeconds = 0;  // the plug-in's pauses between two messages
    double turnSeconds = 0;
    double endAngle = 0;     // where the dish is once the zap is over
    double waitSeconds = 0;  // the plug-in's tune waited for the dish
    // From the zap's start until the host has a picture; -1: no signal
    // within the host's lock wait.
    double pictureSeconds = -1;
};

// What the card receives once a zap is over, in the terms of the needs.
struct ZapDelivery {
    std::string gets;       // e.g. "Hot Bird 13E, port 1 H high"
    std::string shortfall;  // the parts that differ from the needs; "" when none
};

struct ZapRecord {
    int line = 0;
    int restartLine = 0;  // the host restarted at this line, just before this zap (0: no)
    int pass = -1;        // index of its pass (-1: before any)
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
    // The host waited for lock after the tune (a scenario's host lock-wait),
    // so the costs hold each side's time to picture.
    bool pictureChecked = false;
};

// A `pass NAME` line: the zaps after it, up to the next pass, add up apart.
struct PassRecord {
    int line = 0;
    std::string name;
    double time = 0;  // simulated time at the pass line
};

struct MismatchCount {
    int plugin = 0;
    int resending = 0;
};

// One block the driver carried out, added to a side's cost: a message on the
// bus counts with its bus time, and as a repeat when framed E1.
void CountBlock(ZapCost& cost, const sim::DishAnswer& answer);

// pass: only the zaps of that pass (-2: every zap).
MismatchCount CountMismatches(const std::vector<ZapRecord>& zaps, int pass = -2);
// The zaps whose host found no signal within its lock wait.
MismatchCount CountNoSignal(const std::vector<ZapRecord>& zaps, int pass = -2);

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps,
                     const std::vector<PassRecord>& passes = {});

}  // namespace hostsim
