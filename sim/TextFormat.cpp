/*
 * Formats printf-style arguments in a stack buffer.
 */
#include "TextFormat.h"

#include <cstdarg>
#include <cstdio>

namespace sim {

std::string Format(const char* format, ...) {
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    // The string copies up to the first NUL.
    return text;
}

}  // namespace sim
