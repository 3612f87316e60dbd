// The support log on disk, which every plug-in object of every process that
// traces into it appends to. Each append is whole lines in one write, and no
// two appends mix. The file is bounded: an append that would take it past
// the bound first makes it "<log>.1" (replacing the older one) and starts a
// new file. Nothing here waits on a file that can't be written: the append
// fails, and the caller drops what it carried.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sattuner {

// The most bytes the log, and so its older copy, ever holds.
inline constexpr ULONGLONG kTraceFileBound = 1024ULL * 1024;
// The most one append carries; a caller writes longer runs in parts.
inline constexpr size_t kLongestTraceAppend = 16 * 1024;

class TraceFile {
public:
    TraceFile() = default;
    ~TraceFile();
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    // The log's full path ("" or nullptr: none, every append fails).
    void SetPath(const char* path);
    // Appends bytes, whole lines, in one write: true when they are in the
    // file, false when none of them is (a held, read-only or full log).
    bool Append(const char* bytes, size_t length) noexcept;
    // Lets go of the file, so that the user may move or delete it.
    void Close() noexcept;

private:
    bool Open() noexcept;
    // Under the append lock, with the file at the bound: makes it the older
    // copy and opens a new one.
    bool RollOver(size_t length) noexcept;
    // A write that a full disk cut short: the file back to size bytes, so
    // that no part of a line stays in it; false when it could not be cut.
    bool CutBack(ULONGLONG size) const noexcept;
    // Our handle is still the file at the path (not moved away or deleted).
    bool StillAtPath() const noexcept;
    void OpenAppendLock() noexcept;

    char path_[MAX_PATH] = {};
    HANDLE file_ = INVALID_HANDLE_VALUE;
    // A part of a line stayed at the end: the next append starts a new line.
    bool cutShort_ = false;
    ULONGLONG checkedAt_ = 0;  // tick count of the last look at the path
    HANDLE lockSection_ = nullptr;
    void* lockView_ = nullptr;  // the append turn's owner, shared by the session
};

}  // namespace sattuner
