// The tool's command line: the options, the command and its operands, each
// in the ANSI code page the plug-in's files are written in.
#pragma once

#include <string>
#include <vector>

namespace sattuner::tool {

struct CommandLine {
    bool help = false;
    bool version = false;
    std::string dataFolder;  // --data FOLDER
    std::string hostFolder;  // --host FOLDER
    std::string command;     // "" with --help or --version alone
    std::vector<std::string> operands;
};

// The command line taken apart; false, with the reason, for one that makes
// no sense (unknown option, an option without its folder, both folders, a
// word the ANSI code page can't hold).
bool ParseCommandLine(const std::vector<std::wstring>& arguments, CommandLine& line,
                      std::string& problem);

// The process's own arguments, after the program name.
std::vector<std::wstring> ProgramArguments();

// The usage text, one line per entry.
const std::vector<std::string>& UsageLines();

}  // namespace sattuner::tool
