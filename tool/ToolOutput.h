// What the tool prints: the answer on standard output, messages and the
// usage on standard error. Text is the ANSI code page's or UTF-8 (a
// settings file saved so), told apart by its bytes; a console shows it as
// such, a pipe or a file gets it in the ANSI code page.
#pragma once

#include <string>

namespace sattuner::tool {

// One line of the answer.
void Say(const std::string& line);

// One line of a message to the user, on standard error.
void Complain(const std::string& line);

// The text as wide characters: UTF-8 when its bytes are that, else the ANSI
// code page's.
std::wstring Widened(const std::string& text);

}  // namespace sattuner::tool
