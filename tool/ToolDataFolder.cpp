/*
 * Settles which data folder the tool uses and words the reason for the user. A folder given
 * outright wins and ends the search; otherwise a host folder, named or the tool's own, goes
 * through DataPathOfHost. The sub-folder is then queried separately, just to explain the result,
 * since the path is fixed by that time.
 */
#include "ToolDataFolder.h"

#include <windows.h>
#include <shlwapi.h>

#include "DataPath.h"

namespace sattuner::tool {

namespace {

// Three characters are kept so that a drive root such as "C:\" stays whole; "C:" alone would mean
// the current folder on that drive.
std::string WithoutTrailingBackslash(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// The full path of a folder the user named, relative to the current folder.
bool FullPath(const std::string& given, std::string& full) {
    char path[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(given.c_str(), MAX_PATH, path, nullptr);
    // Zero is a failure; when the buffer is too small the call returns the size it needs, which is
    // MAX_PATH or more.
    if (length == 0 || length >= MAX_PATH) return false;
    full = WithoutTrailingBackslash(path);
    return true;
}

}  // namespace

bool FindDataFolder(const CommandLine& line, DataFolder& folder, std::string& problem) {
    if (!line.dataFolder.empty()) {
        if (!FullPath(line.dataFolder, folder.path)) {
            problem = "no folder can be named " + line.dataFolder;
            return false;
        }
        folder.how = "given with --data";
        return true;
    }
    std::string host;
    if (!line.hostFolder.empty()) {
        if (!FullPath(line.hostFolder, host)) {
            problem = "no folder can be named " + line.hostFolder;
            return false;
        }
    } else {
        char own[MAX_PATH] = {};
        if (!GetHostFolder(own, MAX_PATH)) {
            problem = "the tool's own folder can't be had";
            return false;
        }
        host = WithoutTrailingBackslash(own);
    }
    char path[MAX_PATH] = {};
    DataPathOfHost(host.c_str(), false, path, MAX_PATH, nullptr);
    // The buffer starts zeroed, and a path still empty after the call is taken as failure.
    if (path[0] == '\0') {
        problem = "no data folder can be had for a host in " + host;
        return false;
    }
    folder.path = WithoutTrailingBackslash(path);
    char subfolder[MAX_PATH] = {};
    QueryAppDataSubfolderOf(host.c_str(), "VersionInfo", "AppDataPath", subfolder, MAX_PATH, 0xFF);
    const std::string library = host + "\\VersionInfo.dll";
    const std::string whose = line.hostFolder.empty() ? " (beside the tool)" : "";
    if (subfolder[0] != '\0') {
        // Three outcomes are told apart: a sub-folder was named, the DLL is there but names none,
        // or there is no DLL.
        folder.how =
            "the sub-folder \"" + std::string(subfolder) + "\" that " + library + whose + " names";
    } else if (PathFileExistsA(library.c_str())) {
        folder.how = library + whose + " names no sub-folder";
    } else {
        folder.how = "no VersionInfo.dll in " + host + whose + ", so no sub-folder";
    }
    return true;
}

std::string FileIn(const DataFolder& folder, const char* name) { return folder.path + "\\" + name; }

}  // namespace sattuner::tool
