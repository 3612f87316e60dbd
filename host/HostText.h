// Text the host simulator passes to and from the plug-in: ANSI and wide
// strings, class ids, quoted names.
#pragma once

#include <windows.h>

#include <string>

namespace hostsim {

std::wstring Wide(const std::string& text);
// "" for a null pointer.
std::string Narrow(const wchar_t* text);
// "{xxxxxxxx-...}"
std::string GuidText(const GUID& guid);
std::string Quoted(const std::string& text);

}  // namespace hostsim
