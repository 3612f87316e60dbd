#include "TraceFile.h"

#include <cstdio>
#include <cstring>

#include "SharedIniFile.h"

namespace sattuner {

namespace {

// A turn is held for one write, or for a roll-over of a few milliseconds;
// one held longer belongs to a writer that is stuck or gone.
constexpr ULONGLONG kLongestTurnWaitMs = 20;
constexpr int kSpinsBeforeYield = 64;
constexpr ULONGLONG kLookAgainMs = 1000;

bool Beside(char (&out)[MAX_PATH], const char* path, const char* suffix) {
    const int length = snprintf(out, MAX_PATH, "%s%s", path, suffix);
    return length > 0 && length < MAX_PATH;
}

bool SizeOf(HANDLE file, ULONGLONG& size) {
    LARGE_INTEGER value = {};
    if (!GetFileSizeEx(file, &value)) return false;
    size = static_cast<ULONGLONG>(value.QuadPart);
    return true;
}

// The process that holds a turn has ended (a crash while it wrote).
bool ProcessGone(DWORD processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, processId);
    if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}

// One writer at a time appends, measures and rolls the log over. Windows
// appends a write with FILE_APPEND_DATA whole at the end of a local file,
// but another platform that runs the plug-in may place two writes at the
// same end; and the size test and the roll-over must see no append between.
// The turn is a word in memory that the session's processes share, so that
// taking it costs no call to the system.
class AppendTurn {
public:
    explicit AppendTurn(volatile LONG* word) : word_(word) {
        if (!word_) {
            held_ = true;  // no shared word could be had: the platform's append alone
            return;
        }
        const LONG self = static_cast<LONG>(GetCurrentProcessId());
        ULONGLONG deadline = 0;
        for (int spins = 0;; ++spins) {
            if (InterlockedCompareExchange(word_, self, 0) == 0) {
                held_ = true;
                return;
            }
            if (spins < kSpinsBeforeYield) {
                YieldProcessor();
                continue;
            }
            const ULONGLONG now = GetTickCount64();
            if (deadline == 0) deadline = now + kLongestTurnWaitMs;
            if (now < deadline) {
                SwitchToThread();
                continue;
            }
            // Held too long: taken over only from a process that has ended.
            const LONG holder = *word_;
            held_ = holder != 0 && holder != self && ProcessGone(static_cast<DWORD>(holder)) &&
                    InterlockedCompareExchange(word_, self, holder) == holder;
            return;
        }
    }
    ~AppendTurn() {
        if (held_ && word_) InterlockedExchange(word_, 0);
    }
    AppendTurn(const AppendTurn&) = delete;
    AppendTurn& operator=(const AppendTurn&) = delete;

    bool Held() const { return held_; }

private:
    volatile LONG* word_;
    bool held_ = false;
};

}  // namespace

TraceFile::~TraceFile() {
    Close();
    if (lockView_) UnmapViewOfFile(lockView_);
    if (lockSection_) CloseHandle(lockSection_);
}

void TraceFile::SetPath(const char* path) {
    Close();
    path_[0] = '\0';
    if (path && strlen(path) < MAX_PATH) memcpy(path_, path, strlen(path) + 1);
}

void TraceFile::Close() noexcept {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
}

bool TraceFile::Open() noexcept {
    Close();
    // Every sharing granted: other writers append beside us, readers read,
    // and the one that rolls the log over may rename it under our handle.
    file_ = CreateFileA(path_, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return file_ != INVALID_HANDLE_VALUE;
}

bool TraceFile::StillAtPath() const noexcept {
    // The same size at the path as at our handle: no other writer of the
    // session appends between while the turn is ours.
    WIN32_FILE_ATTRIBUTE_DATA atPath = {};
    ULONGLONG size = 0;
    if (!GetFileAttributesExA(path_, GetFileExInfoStandard, &atPath) || !SizeOf(file_, size)) {
        return false;
    }
    return ((static_cast<ULONGLONG>(atPath.nFileSizeHigh) << 32) | atPath.nFileSizeLow) == size;
}

void TraceFile::OpenAppendLock() noexcept {
    // The name stands for the path, whatever its case.
    ULONG hash = 2166136261u;
    for (const char* at = path_; *at; ++at) {
        char c = *at;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        hash = (hash ^ static_cast<BYTE>(c)) * 16777619u;
    }
    char name[64];
    snprintf(name, sizeof name, "Local\\SatTunerPluginTrace-%08lX", hash);
    lockSection_ =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(LONG), name);
    if (!lockSection_) return;
    lockView_ = MapViewOfFile(lockSection_, FILE_MAP_WRITE, 0, 0, sizeof(LONG));
}

bool TraceFile::Append(const char* bytes, size_t length) noexcept {
    if (path_[0] == '\0' || length == 0 || length > kLongestTraceAppend) return false;
    if (!lockSection_) OpenAppendLock();
    const AppendTurn turn(static_cast<volatile LONG*>(lockView_));
    if (!turn.Held()) return false;
    // A user may move or delete the log meanwhile; our handle would follow
    // it, or write where no one reads. Looked at once a second.
    const ULONGLONG now = GetTickCount64();
    if (file_ != INVALID_HANDLE_VALUE && now - checkedAt_ >= kLookAgainMs) {
        checkedAt_ = now;
        if (!StillAtPath()) Close();
    }
    if (file_ == INVALID_HANDLE_VALUE && !Open()) return false;
    ULONGLONG size = 0;
    if (!SizeOf(file_, size)) return false;
    // Near the bound, the handle may be one that another writer's roll-over
    // renamed (every rolled file ends in this stretch): the path tells.
    if (size > kTraceFileBound - kLongestTraceAppend) {
        if (!Open() || !SizeOf(file_, size)) return false;
        if (size + length > kTraceFileBound) {
            if (!RollOver(length) || !SizeOf(file_, size)) return false;
        }
    }
    DWORD written = 0;
    if (cutShort_) {
        // What stayed of a line before ends here, apart from the lines after.
        if (!WriteFile(file_, "\r\n", 2, &written, nullptr) || written != 2) return false;
        cutShort_ = false;
        size += 2;
    }
    const DWORD count = static_cast<DWORD>(length);
    if (WriteFile(file_, bytes, count, &written, nullptr) && written == count) return true;
    if (written > 0) cutShort_ = !CutBack(size);
    return false;
}

bool TraceFile::RollOver(size_t length) noexcept {
    char older[MAX_PATH];
    if (!Beside(older, path_, ".1")) return false;
    // Across sessions too; tried once, since a trace never waits.
    const WaitDeadline noWait(0);
    const IniFileLock rolling(path_);
    if (FAILED(rolling.Result())) return false;
    // A writer of another session may have rolled it over meanwhile.
    ULONGLONG size = 0;
    if (!Open() || !SizeOf(file_, size)) return false;
    if (size + length <= kTraceFileBound) return true;
    Close();
    if (!MoveFileExA(path_, older, MOVEFILE_REPLACE_EXISTING)) {
        // An older copy that a writer still has open can't be replaced, but
        // it can be moved aside; it is gone once the last handle closes.
        char aside[MAX_PATH];
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".%lu-%lu.old", GetCurrentProcessId(), GetTickCount());
        if (!Beside(aside, older, suffix)) return false;
        if (!MoveFileA(older, aside) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
        DeleteFileA(aside);
        if (!MoveFileA(path_, older)) return false;
    }
    return Open();
}

bool TraceFile::CutBack(ULONGLONG size) const noexcept {
    // Our handle may only append; no other writer of the session comes
    // between while the turn is ours.
    HANDLE file =
        CreateFileA(path_, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER at = {};
    at.QuadPart = static_cast<LONGLONG>(size);
    const bool cut = SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return cut;
}

}  // namespace sattuner
