#include "ChildProgram.h"

#include <thread>

#include "PluginLibrary.h"

namespace support {

namespace {

// One argument as CommandLineToArgvW and the C runtime read it back.
std::string Quoted(const std::string& argument) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

std::string ReadAll(HANDLE pipe) {
    std::string text;
    char chunk[4096];
    DWORD got = 0;
    while (ReadFile(pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) text.append(chunk, got);
    return text;
}

// Wine's process start can fail now and then on a loaded machine: a few
// more tries, then the error.
HANDLE Start(std::string command, HANDLE out, HANDLE err) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    for (int attempt = 0; attempt < 5; ++attempt) {
        PROCESS_INFORMATION started = {};
        if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started)) {
            CloseHandle(started.hThread);
            return started.hProcess;
        }
    }
    return nullptr;
}

bool InheritablePipe(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherited, 0)) return false;
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

}  // namespace

std::string CommandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
    std::string command = Quoted(sim::ProgramFolder() + program);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    return command;
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
    ProgramRun run;
    HANDLE outRead = nullptr;
    HANDLE outWrite = nullptr;
    HANDLE errRead = nullptr;
    HANDLE errWrite = nullptr;
    if (!InheritablePipe(outRead, outWrite)) return run;
    if (!InheritablePipe(errRead, errWrite)) {
        CloseHandle(outRead);
        CloseHandle(outWrite);
        return run;
    }
    HANDLE process = Start(CommandLineOf(program, arguments), outWrite, errWrite);
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    if (process) {
        run.started = true;
        // Both pipes at once: a program that fills one must not wait on the other.
        std::thread errors([&] { run.err = ReadAll(errRead); });
        run.out = ReadAll(outRead);
        errors.join();
        WaitForSingleObject(process, INFINITE);
        GetExitCodeProcess(process, &run.exitCode);
        CloseHandle(process);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

ChildProgram::ChildProgram(const std::string& program, const std::vector<std::string>& arguments) {
    HANDLE write = nullptr;
    if (!InheritablePipe(read_, write)) return;
    process_ = Start(CommandLineOf(program, arguments), write, write);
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
