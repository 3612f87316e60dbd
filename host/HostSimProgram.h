// The host simulator's command line: which scenario, which plug-in, where
// the picture goes; then the whole run. The program's main is only this.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace hostsim {

// Exit codes.
enum : int {
    kExitOk = 0,
    kExitScenarioError = 1,  // the scenario has a mistake; nothing was played
    kExitUsage = 2,
    kExitNoPlugin = 3,       // the plug-in could not be loaded or created
    kExitReferencesLeft = 4  // a simulated object was left with references
};

// arguments: without the program name.
int RunHostSim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace hostsim
