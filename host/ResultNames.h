// HRESULTs by name, both ways: the transcript shows every result by name,
// and a scenario may name the result a failing driver answers.
#pragma once

#include <windows.h>

#include <string>

namespace hostsim {

// "S_OK", "E_FAIL", "HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)", or "0x8004xxxx".
std::string ResultName(HRESULT result);

// Accepts the names ResultName gives, "HRESULT_FROM_WIN32(n)" with a number,
// and hexadecimal codes. False for anything else.
bool ParseResult(const std::string& text, HRESULT& result);

}  // namespace hostsim
