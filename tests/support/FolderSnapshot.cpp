/*
 * Reads a folder tree into a map from relative path to bytes and compares two such maps.
 * SnapshotOf starts Collect at the root, and Collect calls itself for each folder it meets. The
 * comparisons work on the maps alone, so later changes on disk do not affect them.
 */
#include "FolderSnapshot.h"

#include <windows.h>

#include <fstream>
#include <set>
#include <sstream>

namespace support {

namespace {

constexpr char kFolderMark[] = "<folder>";

void Collect(const std::string& root, const std::string& relative, FolderSnapshot& into) {
    WIN32_FIND_DATAA found;
    // An empty relative path searches the root itself; "a\b" searches root\a\b\*.
    const std::string pattern = root + (relative.empty() ? "" : "\\" + relative) + "\\*";
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    // A folder that cannot be searched adds no entries, so a missing root gives an empty snapshot.
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = found.cFileName;
        // Following these two entries would make the recursion go round in the same folders.
        if (name == "." || name == "..") continue;
        const std::string entry = relative.empty() ? name : relative + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            into[entry] = kFolderMark;
            Collect(root, entry, into);
        } else {
            std::ifstream in(root + "\\" + entry, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            into[entry] = bytes.str();
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

}  // namespace

FolderSnapshot SnapshotOf(const std::string& folder) {
    FolderSnapshot snapshot;
    Collect(folder, "", snapshot);
    return snapshot;
}

std::string DifferencesOf(const FolderSnapshot& before, const FolderSnapshot& after) {
    // The union of both name sets, so each path is judged once and reported in sorted order.
    std::set<std::string> names;
    for (const auto& entry : before) names.insert(entry.first);
    for (const auto& entry : after) names.insert(entry.first);
    std::string differences;
    for (const std::string& name : names) {
        const auto was = before.find(name);
        const auto is = after.find(name);
        if (was == before.end()) {
            differences += "added " + name + "\n";
        } else if (is == after.end()) {
            differences += "removed " + name + "\n";
        } else if (was->second != is->second) {
            differences += "changed " + name + "\n";
        }
    }
    return differences;
}

bool SameExcept(const FolderSnapshot& before, const FolderSnapshot& after,
                std::initializer_list<const char*> allowed) {
    FolderSnapshot a = before;
    FolderSnapshot b = after;
    // Only the exact path is removed: allowing a folder does not allow the files in it.
    for (const char* name : allowed) {
        a.erase(name);
        b.erase(name);
    }
    return a == b;
}

}  // namespace support
