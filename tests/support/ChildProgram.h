// Another program beside the test program, run as a user or a second host
// runs it: its arguments quoted as the C runtime takes them apart, its
// standard output and standard error kept apart, its exit code. It inherits
// this process's environment, so its data folder too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace support {

// The command line that gives program exactly these arguments.
std::string CommandLineOf(const std::string& program, const std::vector<std::string>& arguments);

struct ProgramRun {
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    std::string out;  // standard output, line ends as written
    std::string err;  // standard error
};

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
