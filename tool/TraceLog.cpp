#include "TraceLog.h"

namespace sattuner::tool {

std::optional<unsigned long> DroppedTraceLines(const std::string& /*logPath*/) {
    return std::nullopt;
}

}  // namespace sattuner::tool
