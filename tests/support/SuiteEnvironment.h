// What every suite starts with, whatever an earlier run left: a data folder
// of its own, emptied, that the substitute "VersionInfo.dll" names for any
// plug-in a test makes; and fakes whose misuse fails the running test.
#pragma once

#include <string>

namespace support {

// The name of this run: the ctest test (SATTUNER_TEST_RUN), else the
// program's file name. Runs of one program in several stages differ.
const std::string& SuiteName();

// The suite's data sub-folder, e.g. "SatTunerTests\\tuner_tests".
const std::string& SuiteSubfolder();

}  // namespace support
