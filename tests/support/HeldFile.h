// Another program holding a file open for a moment, as a host's read, a
// virus scanner or a backup does: opened with the sharing given, from a
// thread of its own, and closed again after the time given.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace support {

class HeldFile {
public:
    // Returns once the file is open (or could not be opened: Held()).
    HeldFile(const std::string& path, DWORD sharing, DWORD milliseconds);
    // Waits until it is closed.
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool Held() const { return held_; }

private:
    bool held_ = false;
    std::thread thread_;
};

}  // namespace support
