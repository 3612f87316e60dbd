// Another program beside the test program, run as a user or a second host
// runs it (sim/ProgramRun.h): to its end, or line by line while it runs. It
// inherits this process's environment, so its data folder too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "ProgramRun.h"

namespace support {

using sim::ProgramRun;

// Runs program (a file name beside the test program) to its end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// A program that runs beside the test, its standard output read line by
// line (standard error goes with it).
class ChildProgram {
public:
    ChildProgram(const std::string& program, const std::vector<std::string>& arguments);
    ~ChildProgram();
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool Started() const { return process_ != nullptr; }
    // The next line it said; "" once it is gone and all it said was read.
    std::string Line();
    // Ends it where it stands, as a crash would.
    void End();

private:
    bool ReadMore();

    HANDLE process_ = nullptr;
    HANDLE read_ = nullptr;
    std::string pending_;
};

}  // namespace support
