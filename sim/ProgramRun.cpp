/*
 * Starts another program, catches its standard output and standard error through two pipes and
 * waits for it to end. RunProgram quotes the arguments, hands the write ends to StartProgram,
 * closes its own copies, drains both pipes and only then asks for the exit code. When a pipe or
 * the process can't be made, the returned run still has started at false.
 */
#include "ProgramRun.h"

#include <thread>

namespace sim {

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
        // Backslashes only matter before a quote: there each is doubled and one more escapes the
        // quote, so two backslashes and a quote become five and a quote. Before other characters
        // they stay as they were.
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

}  // namespace

std::string CommandLineOf(const std::string& path, const std::vector<std::string>& arguments) {
    std::string command = Quoted(path);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    return command;
}

bool InheritablePipe(HANDLE& read, HANDLE& write) {
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    if (!CreatePipe(&read, &write, &inherited, 0)) return false;
    // The read end stays with this process; only the write end may pass to a child.
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    return true;
}

// Wine's process start can fail now and then on a loaded machine: a few
// more tries, then the error.
HANDLE StartProgram(std::string commandLine, HANDLE out, HANDLE err) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    for (int attempt = 0; attempt < 5; ++attempt) {
        PROCESS_INFORMATION started = {};
        if (CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                           &startup, &started)) {
            CloseHandle(started.hThread);
            return started.hProcess;
        }
    }
    return nullptr;
}

ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& arguments) {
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
    HANDLE process = StartProgram(CommandLineOf(path, arguments), outWrite, errWrite);
    // This process's copies must be closed before reading: while a write end is open here, ReadAll
    // would never see the end of the pipe.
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

}  // namespace sim
