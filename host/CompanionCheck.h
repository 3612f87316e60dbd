// What the plug-in's companion, SatTunerTool, says of the data folder the
// simulator plays in: its check run as a user runs it, so the transcript
// shows a settings file in the same words a user reads.
#pragma once

#include <string>
#include <vector>

namespace hostsim {

// The transcript's lines of "SatTunerTool check --data DATA_FOLDER" with the
// tool at toolPath: a heading with the exit code, then the part about
// SatTunerPlugin.ini, indented (all of the answer where that part does not
// explain the exit code). One line when the tool is missing or won't start.
std::vector<std::string> CompanionCheck(const std::string& toolPath, const std::string& dataFolder);

}  // namespace hostsim
