// The tool's exit codes, as its usage lists them.
#pragma once

namespace sattuner::tool {

enum ExitCode : int {
    kExitDone = 0,
    // check: a line the plug-in ignores, a position a goto refuses, a name
    // held twice, no registration; an edit: refused, nothing written;
    // angle: below the horizon
    kExitIgnored = 1,
    kExitRefusedFile = 2,  // a file that a store of the plug-in refuses
    kExitFileError = 3,    // a file that can't be read or written
    kExitUsage = 64,       // a command or argument the tool does not know
};

// The worse of two outcomes of one check: a file error outranks a refusal,
// a refusal an ignored line.
inline int Worse(int a, int b) { return a > b ? a : b; }

}  // namespace sattuner::tool
