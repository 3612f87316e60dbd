// hostsim.exe: plays a channel-zap scenario against the plug-in.
#include <iostream>
#include <string>
#include <vector>

#include "HostSimProgram.h"

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return hostsim::RunHostSim(arguments, std::cout, std::cerr);
}
