// check's second part: "MotorPosition.ini" as the plug-in's store reads it,
// each entry with its name and number, the entries a goto refuses, names
// held twice, lines the store never reads, and whether a store would refuse
// the file and why.
#pragma once

#include "ToolDataFolder.h"

namespace sattuner::tool {

inline constexpr char kPositionFile[] = "MotorPosition.ini";

// Prints the report; the exit code it calls for.
int ReportPositions(const DataFolder& folder);

}  // namespace sattuner::tool
