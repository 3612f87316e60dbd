// check's last part: the plug-in's entry in the host's "Plugins\plugins.ini",
// read as the host reads it.
#pragma once

#include "ToolDataFolder.h"

namespace sattuner::tool {

// Prints the report; the exit code it calls for.
int ReportRegistration(const DataFolder& folder);

}  // namespace sattuner::tool
