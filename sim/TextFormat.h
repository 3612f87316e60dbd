// printf-style text for the decoded transcripts of the simulators.
#pragma once

#include <string>

namespace sim {

// At most 511 characters; longer text is cut.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sim
