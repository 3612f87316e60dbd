/*
 * Gives a test a private data folder by naming it in an environment variable and deleting
 * leftovers both before and after. The constructor remembers the former value and the destructor
 * restores it, so nested folders must end in reverse order of creation. The constructor leaves the
 * folder absent; Write creates it.
 */
#include "TestDataFolder.h"

#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <fstream>
#include <sstream>

#include "SuiteEnvironment.h"

namespace support {

namespace {

// Counts up for the whole process, so unnamed folders get t1, t2 and so on without repeats.
int nextFolder = 0;

}  // namespace

std::string CommonAppData() {
    char path[MAX_PATH] = {};
    SHGetSpecialFolderPathA(nullptr, path, CSIDL_COMMON_APPDATA, TRUE);
    return path;
}

void RemoveTree(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // A read-only file can't be deleted until that attribute is cleared.
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileA(path.c_str());
        return;
    }
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string entry = found.cFileName;
            // Skipping these two keeps the recursion from looping or climbing into the parent.
            if (entry != "." && entry != "..") RemoveTree(path + "\\" + entry);
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    // Succeeds only on an empty folder, hence the contents go first.
    RemoveDirectoryA(path.c_str());
}

void SetEnv(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

TestDataFolder::TestDataFolder(const std::string& subfolder) : subfolder_(subfolder) {
    if (subfolder_.empty()) {
        subfolder_ = SuiteSubfolder() + "\\t" + std::to_string(++nextFolder);
    }
    char previous[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("SATTUNER_SIM_APPDATAPATH", previous, MAX_PATH);
    // An unset or empty variable gives 0, and the destructor then clears it instead of restoring.
    hadPrevious_ = length > 0 && length < MAX_PATH;
    if (hadPrevious_) previous_ = previous;
    SetEnv("SATTUNER_SIM_VI_MODE", nullptr);
    SetEnv("SATTUNER_SIM_APPDATAPATH", subfolder_.c_str());
    RemoveTree(Path());
}

TestDataFolder::~TestDataFolder() {
    RemoveTree(Path());
    SetEnv("SATTUNER_SIM_APPDATAPATH", hadPrevious_ ? previous_.c_str() : nullptr);
    SetEnv("SATTUNER_SIM_VI_MODE", nullptr);
}

std::string TestDataFolder::Path() const { return CommonAppData() + "\\" + subfolder_; }

std::string TestDataFolder::FilePath(const std::string& relative) const {
    return Path() + "\\" + relative;
}

bool TestDataFolder::Exists(const std::string& relative) const {
    return PathFileExistsA(FilePath(relative).c_str()) != FALSE;
}

std::string TestDataFolder::Read(const std::string& relative) const {
    std::ifstream in(FilePath(relative), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void TestDataFolder::Write(const std::string& relative, const std::string& bytes) const {
    // Creates missing parents too; an existing folder's error code is ignored.
    SHCreateDirectoryExA(nullptr, Path().c_str(), nullptr);
    std::ofstream out(FilePath(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace support
