// The plug-in's support log, "SatTunerPlugin.log" beside its settings file
// ([Trace] File=1), as check reports on it.
#pragma once

#include <optional>
#include <string>

namespace sattuner::tool {

inline constexpr char kTraceLogFile[] = "SatTunerPlugin.log";

// How many trace lines the plug-in had to drop, as the log records it;
// nothing when the log holds no such record (or there is no log).
// HOOK: reads the log's dropped-lines record once the trace writes one;
// until then the log has none, and check says nothing of dropped lines.
std::optional<unsigned long> DroppedTraceLines(const std::string& logPath);

}  // namespace sattuner::tool
