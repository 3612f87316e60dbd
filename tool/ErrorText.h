// A failure as the user reads it: the platform's words for the code, and
// the code itself for a search or a support question.
#pragma once

#include <windows.h>

#include <string>

namespace sattuner::tool {

// "access is denied (0x80070005)"
std::string ErrorText(HRESULT code);

}  // namespace sattuner::tool
