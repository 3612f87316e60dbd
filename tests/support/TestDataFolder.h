// A data folder of the test's own: the substitute "VersionInfo.dll" beside
// the test program names it as the host's sub-folder, so no test sees
// another's "MotorPosition.ini" or "plugins.ini". Cleared on entry and exit;
// the sub-folder named before comes back at exit.
#pragma once

#include <string>

namespace support {

class TestDataFolder {
public:
    // subfolder: the answer the substitute library gives ("" picks the next
    // name in the suite's own folder, SuiteSubfolder()).
    explicit TestDataFolder(const std::string& subfolder = "");
    ~TestDataFolder();
    TestDataFolder(const TestDataFolder&) = delete;
    TestDataFolder& operator=(const TestDataFolder&) = delete;

    // The sub-folder text the library answers, e.g. "SatTunerTests\\tuner_tests\\t3".
    const std::string& Subfolder() const { return subfolder_; }
    // Full path of the data folder (no trailing backslash).
    std::string Path() const;
    // Full path of a file in it.
    std::string FilePath(const std::string& relative) const;

    bool Exists(const std::string& relative) const;
    // Whole contents, "" when missing.
    std::string Read(const std::string& relative) const;
    void Write(const std::string& relative, const std::string& bytes) const;

private:
    std::string subfolder_;
    bool hadPrevious_ = false;
    std::string previous_;
};

// The machine's common application data folder (C:\ProgramData under Wine).
std::string CommonAppData();

// Deletes a file or a folder tree; missing is fine.
void RemoveTree(const std::string& path);

// Sets or (with nullptr) clears a variable of this process's environment.
void SetEnv(const char* name, const char* value);

}  // namespace support
