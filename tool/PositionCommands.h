// list, rename, delete and renumber: the named motor positions through the
// plug-in's own store code, under the lock that every plug-in respects.
#pragma once

#include <string>

#include "ToolDataFolder.h"

namespace sattuner::tool {

int ListPositions(const DataFolder& folder);
int RenamePosition(const DataFolder& folder, const std::string& oldName,
                   const std::string& newName);
int DeletePosition(const DataFolder& folder, const std::string& name);
// number: as the user wrote it, a whole decimal number.
int RenumberPosition(const DataFolder& folder, const std::string& name, long number);

}  // namespace sattuner::tool
