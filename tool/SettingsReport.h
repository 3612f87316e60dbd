// check's first part: every line of "SatTunerPlugin.ini" with what the
// plug-in makes of it, then what follows from the settings: the site, each
// satellite's angle, the longest wait, the repeats and pauses, the switch
// and the trace.
#pragma once

#include "ToolDataFolder.h"

namespace sattuner::tool {

// Prints the report; the exit code it calls for.
int ReportSettings(const DataFolder& folder);

}  // namespace sattuner::tool
