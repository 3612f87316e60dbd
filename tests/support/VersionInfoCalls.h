// The calls the substitute "VersionInfo.dll" recorded in this process, with
// every argument as it arrived.
#pragma once

#include <string>
#include <vector>

namespace support {

struct VersionInfoCall {
    std::string library;  // full path of the library that was called
    std::string section;  // "(null)" for a null pointer
    std::string key;
    std::string buffer;  // "null", "zero" (all size bytes zero) or "dirty"
    int size = 0;
    int flag = 0;
};

// From the first call of any of these on (the suite environment makes one
// at the start), every call of the library is kept.
void KeepVersionInfoCalls();
std::vector<VersionInfoCall> VersionInfoCalls();
void ForgetVersionInfoCalls();

// "section, key, buffer, size, flag" of a call, for comparisons that read.
std::string ArgumentsOf(const VersionInfoCall& call);
// The arguments a host's library expects from the plug-in.
std::string ExpectedArguments();

}  // namespace support
