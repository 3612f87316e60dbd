// Every file and folder under a folder with the file's bytes, so a test can
// show that an operation changed nothing but what it had to.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

namespace support {

// Relative path -> file bytes; folders appear as "<folder>".
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot SnapshotOf(const std::string& folder);

// The entries that differ between two snapshots, for failure messages
// ("" when none).
std::string DifferencesOf(const FolderSnapshot& before, const FolderSnapshot& after);

// after equals before except for the entries named in allowed.
bool SameExcept(const FolderSnapshot& before, const FolderSnapshot& after,
                std::initializer_list<const char*> allowed);

}  // namespace support
