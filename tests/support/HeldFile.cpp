/*
 * Opens a file on a thread of its own and keeps it open for a set time, while the constructor
 * waits only for the result of the opening.
 */
#include "HeldFile.h"

#include <future>

namespace support {

HeldFile::HeldFile(const std::string& path, DWORD sharing, DWORD milliseconds) {
    std::promise<bool> opened;
    std::future<bool> result = opened.get_future();
    thread_ = std::thread([opened = std::move(opened), path, sharing, milliseconds]() mutable {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        opened.set_value(file != INVALID_HANDLE_VALUE);
        if (file == INVALID_HANDLE_VALUE) return;
        Sleep(milliseconds);  // how long it is held, not a wait for anything
        CloseHandle(file);
    });
    held_ = result.get();
}

// Waits out the rest of the holding time; destroying a joinable thread would end the program.
HeldFile::~HeldFile() { thread_.join(); }

}  // namespace support
