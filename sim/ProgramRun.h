// Another program, run as a user runs it from a prompt: its arguments quoted
// as the C runtime takes them apart, its standard output and standard error
// kept apart, its exit code. It inherits this process's environment, so its
// data folder too.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace sim {

// The command line that gives the program at path exactly these arguments.
std::string CommandLineOf(const std::string& path, const std::vector<std::string>& arguments);

struct ProgramRun {
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    std::string out;  // standard output, line ends as written
    std::string err;  // standard error
};

// Runs the program at path to its end.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments);

// A pipe whose write end a started program inherits; false when none was made.
bool InheritablePipe(HANDLE& read, HANDLE& write);
// Starts a command line with its standard output and error on these
// handles; the process, or nullptr when it could not be started.
HANDLE StartProgram(std::string commandLine, HANDLE out, HANDLE err);

}  // namespace sim
