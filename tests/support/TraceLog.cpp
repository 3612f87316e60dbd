/*
 * Splits a support log at its CRLFs and sorts the pieces: a line that matches the whole pattern
 * goes to lines, the rest to broken, both in file order. A last piece without CRLF counts as
 * broken even if its text matches.
 */
#include "TraceLog.h"

#include <regex>

namespace support {

TraceLog ReadTraceLog(const std::string& bytes) {
    static const std::regex kLine(
        R"(^(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3}) pid (\d+) object (\d+) ([^\r\n]+)$)");
    TraceLog log;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        const std::string line =
            bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch parts;
        if (end == std::string::npos || !std::regex_match(line, parts, kLine)) {
            log.broken.push_back(line);
        } else {
            log.lines.push_back({parts[1], std::stoul(parts[2]), std::stol(parts[3]), parts[4]});
        }
        // Without this stop, npos + 2 would wrap to 1 and the loop would start over.
        if (end == std::string::npos) break;
        start = end + 2;
    }
    return log;
}

std::vector<std::string> TraceTexts(const TraceLog& log, size_t first) {
    std::vector<std::string> texts;
    for (size_t i = first; i < log.lines.size(); ++i) texts.push_back(log.lines[i].text);
    return texts;
}

}  // namespace support
