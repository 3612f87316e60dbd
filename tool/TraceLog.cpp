/*
 * Gets the number of dropped trace lines from the plug-in's own function, after checking that the
 * log or its ".1" copy exists, so no log is not mistaken for zero dropped.
 */
#include "TraceLog.h"

#include <windows.h>

#include "SupportTrace.h"

namespace sattuner::tool {

std::optional<unsigned long> DroppedTraceLines(const std::string& logPath) {
    const std::string older = logPath + ".1";
    if (GetFileAttributesA(logPath.c_str()) == INVALID_FILE_ATTRIBUTES &&
        GetFileAttributesA(older.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return std::nullopt;  // no log yet
    }
    ULONGLONG dropped = 0;
    if (FAILED(sattuner::DroppedTraceLines(logPath.c_str(), &dropped))) return std::nullopt;
    return static_cast<unsigned long>(dropped);
}

}  // namespace sattuner::tool
