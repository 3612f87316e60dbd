/*
 * Prepares the process before the first test and cleans up after the last: registering at static
 * initialisation lets SetUp point the substitute library at an emptied folder named after the run.
 * The names are computed once and cached, so later callers get the same folder.
 */
#include "SuiteEnvironment.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "ComFake.h"
#include "TestDataFolder.h"
#include "VersionInfoCalls.h"

namespace support {

namespace {

std::string RunName() {
    char name[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA("SATTUNER_TEST_RUN", name, MAX_PATH);
    // A value that doesn't fit returns the size needed, at least MAX_PATH, and falls back like an
    // unset one.
    if (length > 0 && length < MAX_PATH) return name;
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string file = program;
    file = file.substr(file.find_last_of('\\') + 1);
    // C:\bin\tuner_tests.exe ends up as tuner_tests.
    return file.substr(0, file.find_last_of('.'));
}

void FailTheTest(const std::string& what) { ADD_FAILURE() << what; }

class SuiteEnvironment : public testing::Environment {
public:
    void SetUp() override {
        sim::SetMisuseHandler(&FailTheTest);
        KeepVersionInfoCalls();
        RemoveTree(CommonAppData() + "\\" + SuiteSubfolder());
        SetEnv("SATTUNER_SIM_VI_MODE", nullptr);
        SetEnv("SATTUNER_SIM_APPDATAPATH", SuiteSubfolder().c_str());
    }
    void TearDown() override { RemoveTree(CommonAppData() + "\\" + SuiteSubfolder()); }
};

// GoogleTest takes ownership of the environment and deletes it.
testing::Environment* const registered = testing::AddGlobalTestEnvironment(new SuiteEnvironment);

}  // namespace

const std::string& SuiteName() {
    static const std::string name = RunName();
    return name;
}

const std::string& SuiteSubfolder() {
    static const std::string subfolder = "SatTunerTests\\" + SuiteName();
    return subfolder;
}

}  // namespace support
