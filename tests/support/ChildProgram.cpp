/*
 * Runs a program with its output and errors on one pipe and hands the text back by line. Line
 * serves whole lines from pending_ and has ReadMore wait for more when none is left. The
 * destructor ends the process before it closes the read end.
 */
#include "ChildProgram.h"

#include "PluginLibrary.h"

namespace support {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    return sim::RunProgram(sim::ProgramFolder() + program, arguments);
}

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments) {
    HANDLE write = nullptr;
    if (!sim::InheritablePipe(read_, write)) return;
    process_ = sim::StartProgram(sim::CommandLineOf(sim::ProgramFolder() + program, arguments),
                                 write, write);
    // The child holds its own copy; while this one stayed open, ReadFile would wait forever after
    // the child's exit instead of failing.
    CloseHandle(write);
}

ChildProgram::~ChildProgram() {
    End();
    if (read_) CloseHandle(read_);
}

std::string ChildProgram::Line() {
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return line;
        }
        if (!ReadMore()) {
            // An unfinished last line comes back once; the swap leaves pending_ empty for later
            // calls.
            std::string rest;
            rest.swap(pending_);
            return rest;
        }
    }
}

void ChildProgram::End() {
    if (!process_) return;
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
    process_ = nullptr;
}

bool ChildProgram::ReadMore() {
    char chunk[512];
    DWORD got = 0;
    if (!ReadFile(read_, chunk, sizeof chunk, &got, nullptr) || got == 0) return false;
    pending_.append(chunk, got);
    return true;
}

}  // namespace support
