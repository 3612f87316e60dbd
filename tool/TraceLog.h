// The plug-in's support log, "SatTunerPlugin.log" beside its settings file
// ([Trace] File=1), as check reports on it.
#pragma once

#include <optional>
#include <string>

namespace sattuner::tool {

inline constexpr char kTraceLogFile[] = "SatTunerPlugin.log";

// How many trace lines the plug-in had to drop, as the log and its older
// copy record it; nothing when there is no log or it can't be read.
std::optional<unsigned long> DroppedTraceLines(const std::string& logPath);

}  // namespace sattuner::tool
