// The data folder the tool works in: the one given (--data), or the one the
// plug-in finds for a host whose program lies in a folder (--host, else the
// tool's own folder): the common application data folder, beneath the
// sub-folder that the host's "VersionInfo.dll" names. Nothing is made.
#pragma once

#include <string>

#include "CommandLine.h"

namespace sattuner::tool {

struct DataFolder {
    std::string path;  // without a trailing backslash
    std::string how;   // how it was found, for the user
};

// False, with the reason, when no data folder can be had.
bool FindDataFolder(const CommandLine& line, DataFolder& folder, std::string& problem);

// A file of the data folder.
std::string FileIn(const DataFolder& folder, const char* name);

}  // namespace sattuner::tool
