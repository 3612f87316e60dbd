// The plug-in's support log as a reader sees it: each line split into its
// time, process, object and text, and the lines that are not whole.
#pragma once

#include <string>
#include <vector>

namespace support {

struct TraceLine {
    std::string time;  // "2027-01-04 21:07:13.042"
    unsigned long pid = 0;
    long object = 0;
    std::string text;  // what follows the prefix
};

struct TraceLog {
    std::vector<TraceLine> lines;
    // Lines without the prefix, a text or the CRLF that ends each line.
    std::vector<std::string> broken;
};

TraceLog ReadTraceLog(const std::string& bytes);

// The texts of the lines from index first on.
std::vector<std::string> TraceTexts(const TraceLog& log, size_t first = 0);

}  // namespace support
