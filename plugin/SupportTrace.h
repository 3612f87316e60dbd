// The support trace, switched on by [Trace] File=1 in SatTunerPlugin.ini:
// "SatTunerPlugin.log" beside it gets a line for each host call that may
// reach the equipment, one for each block the driver receives (its bytes,
// what they mean, the driver's answer, which repeat it is), and one for a
// tune's wait for the dish. A call's lines go out together, in one append,
// when the call ends. Lines that can't be written are dropped and counted,
// and the next line written says how many ("(3 lines dropped)"); no call
// ever waits or fails for the trace. Off, it costs a look at the clock per
// call and a flag test per block.
//
// A line: "2027-01-04 21:07:13.042 pid 1234 object 2 " (local time, the
// process, the object's number in it), then the text: the call as the host
// made it ("SetSwitch(3, 1)"), or, indented, what came of it
// ("  E0 10 38 F6: committed switch, port 1, horizontal, low band -> S_OK").
#pragma once

#include <windows.h>

#include <cstddef>
#include <initializer_list>
#include <string>

#include "DiseqcSettings.h"
#include "EquipmentMemory.h"
#include "TraceFile.h"

namespace sattuner {

inline constexpr char kTraceLogName[] = "SatTunerPlugin.log";

// One line's text, built in place without allocating; cut short at its size.
class TraceText {
public:
    static constexpr size_t kSize = 1536;

    void Add(const char* text);
    void Add(const char* text, size_t length);
    void AddNumber(long long value);
    // "E0 10 38 F6"
    void AddHex(const BYTE* bytes, size_t length);
    // "S_OK", "E_FAIL (0x80004005)", "0x80040201"
    void AddResult(HRESULT result);

    const char* Text() const { return text_; }
    size_t Length() const { return length_; }

private:
    char text_[kSize] = {};
    size_t length_ = 0;
};

class SupportTrace {
public:
    SupportTrace();
    ~SupportTrace();
    SupportTrace(const SupportTrace&) = delete;
    SupportTrace& operator=(const SupportTrace&) = delete;

    // The settings whose [Trace] File switches the trace, looked at as they
    // look at their file; the log lies beside them.
    void Follow(DiseqcSettingsFile& settings);

    // Within a call: whether it is traced (each block tests this first).
    bool On() const { return on_; }

    // A host call begins (calls made within it are part of it): the
    // outermost looks at the settings. True when its line is to be written.
    bool EnterCall() noexcept;
    // The call ends: the outermost writes the call's lines.
    void LeaveCall() noexcept;
    // A line of the call under way.
    void AddLine(const TraceText& text) noexcept;
    // The next block is repeat number repeat of repeats, after a pause.
    void NoteRepeat(ULONG repeat, ULONG repeats, ULONG pauseMs) {
        repeat_ = repeat;
        repeats_ = repeats;
        pauseMs_ = pauseMs;
    }
    // A block the driver was offered, described as it went out.
    void Block(const TraceText& described, const DriverOutcome& outcome) noexcept;
    // What a tune request asks of the switch, as read from it.
    void Channel(const SwitchSettings& channel, LONG lowFrequency, LONG highFrequency) noexcept;
    // Under the object's lock, after a tune waited waitedMs of plannedMs
    // for the dish; endedEarly when a newer tune or a detach ended it.
    void DishWait(DWORD plannedMs, ULONGLONG waitedMs, bool endedEarly) noexcept;

private:
    void Write() noexcept;

    DiseqcSettingsFile* settings_ = nullptr;
    TraceFile file_;
    bool hasFile_ = false;
    std::string pending_;  // the lines of the call under way
    size_t pendingLines_ = 0;
    size_t firstTextAt_ = 0;  // where the first pending line's text starts
    ULONGLONG dropped_ = 0;   // lines not written since the last line that was
    ULONG repeat_ = 0;
    ULONG repeats_ = 0;
    ULONG pauseMs_ = 0;
    int depth_ = 0;
    bool on_ = false;
    LONG serial_ = 0;  // the object's number in its process
};

// The line of one host call, at its top; the call's lines are written when
// it goes out of scope. The arguments are read only while the trace is on,
// and only as far as the call itself reads them.
class TracedCall {
public:
    TracedCall(SupportTrace& trace, const char* call,
               std::initializer_list<long long> arguments = {}) noexcept;
    // A position's name, quoted.
    TracedCall(SupportTrace& trace, const char* call, const char* name) noexcept;
    // A message's bytes.
    TracedCall(SupportTrace& trace, const char* call, const BYTE* bytes, ULONG length) noexcept;
    ~TracedCall() { trace_.LeaveCall(); }
    TracedCall(const TracedCall&) = delete;
    TracedCall& operator=(const TracedCall&) = delete;

private:
    SupportTrace& trace_;
};

// The lines the log at logPath and its older copy say were dropped: the sum
// of their "(N lines dropped)". Lines a process held when it ended, and
// those of a copy the log has replaced, are not counted. Fails only when a
// file that is there can't be read.
HRESULT DroppedTraceLines(const char* logPath, ULONGLONG* dropped);

}  // namespace sattuner
