#include "SupportTrace.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "ComResult.h"
#include "SatTunerPlugin.h"
#include "SharedIniFile.h"

namespace sattuner {

namespace {

// Room that a call's run keeps for the count of dropped lines and one
// more line before it goes out.
constexpr size_t kRunRoom = 2 * TraceText::kSize + 128;
constexpr char kDroppedEnd[] = " dropped) ";

struct ResultName {
    HRESULT result;
    const char* name;
};

constexpr ResultName kResultNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_FAIL, "E_FAIL"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_POINTER, "E_POINTER"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
};

LONG NextSerial() {
    static volatile LONG serials = 0;
    return InterlockedIncrement(&serials);
}

// "(3 lines dropped) "
void AddDropped(std::string& out, ULONGLONG count) {
    char text[48];
    snprintf(text, sizeof text, "(%llu line%s", static_cast<unsigned long long>(count),
             count == 1 ? "" : "s");
    out = text;
    out += kDroppedEnd;
}

// The reader's cursor over one line of the log.
class LineReader {
public:
    LineReader(const char* at, const char* end) : at_(at), end_(end) {}

    bool Literal(const char* text) {
        const size_t length = strlen(text);
        if (static_cast<size_t>(end_ - at_) < length || memcmp(at_, text, length) != 0) {
            return false;
        }
        at_ += length;
        return true;
    }
    // digits decimal digits (0: one or more), their value in value.
    bool Digits(size_t digits, ULONGLONG* value = nullptr) {
        ULONGLONG read = 0;
        size_t count = 0;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9' && (digits == 0 || count < digits)) {
            read = read * 10 + static_cast<ULONGLONG>(*at_ - '0');
            ++at_;
            ++count;
        }
        if (value) *value = read;
        return digits == 0 ? count > 0 : count == digits;
    }

private:
    const char* at_;
    const char* end_;
};

// The count a line of the log carries after its prefix, 0 for none.
ULONGLONG DroppedIn(const char* line, const char* end) {
    LineReader reader(line, end);
    ULONGLONG count = 0;
    const bool marked = reader.Digits(4) && reader.Literal("-") && reader.Digits(2) &&
                        reader.Literal("-") && reader.Digits(2) && reader.Literal(" ") &&
                        reader.Digits(2) && reader.Literal(":") && reader.Digits(2) &&
                        reader.Literal(":") && reader.Digits(2) && reader.Literal(".") &&
                        reader.Digits(3) && reader.Literal(" pid ") && reader.Digits(0) &&
                        reader.Literal(" object ") && reader.Digits(0) && reader.Literal(" (") &&
                        reader.Digits(0, &count) &&
                        (reader.Literal(" line dropped)") || reader.Literal(" lines dropped)"));
    return marked ? count : 0;
}

ULONGLONG DroppedInLog(const std::string& bytes) {
    ULONGLONG total = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        total += DroppedIn(bytes.data() + start, bytes.data() + end);
        start = end + 1;
    }
    return total;
}

}  // namespace

void TraceText::Add(const char* text) { Add(text, strlen(text)); }

void TraceText::Add(const char* text, size_t length) {
    const size_t room = kSize - 1 - length_;
    if (length > room) length = room;
    memcpy(text_ + length_, text, length);
    length_ += length;
    text_[length_] = '\0';
}

void TraceText::AddNumber(long long value) {
    char text[24];
    snprintf(text, sizeof text, "%lld", value);
    Add(text);
}

void TraceText::AddHex(const BYTE* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length; ++i) {
        if (i > 0) Add(" ", 1);
        const char digits[2] = {kDigits[bytes[i] >> 4], kDigits[bytes[i] & 15]};
        Add(digits, 2);
    }
}

void TraceText::AddResult(HRESULT result) {
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
    for (const ResultName& known : kResultNames) {
        if (known.result != result) continue;
        Add(known.name);
        if (FAILED(result)) {
            Add(" (");
            Add(hex);
            Add(")");
        }
        return;
    }
    Add(hex);
}

SupportTrace::SupportTrace() : serial_(NextSerial()) {}

SupportTrace::~SupportTrace() {
    // Lines dropped are told by the next line written: this object's last.
    if (!on_ || dropped_ == 0) return;
    TraceText text;
    text.Add("Release");
    AddLine(text);
    Write();
}

void SupportTrace::Follow(DiseqcSettingsFile& settings) {
    settings_ = &settings;
    char path[MAX_PATH] = {};
    const char* settingsPath = settings.Path();
    hasFile_ = false;
    if (settingsPath[0] == '\0' || strlen(settingsPath) >= MAX_PATH) return;
    memcpy(path, settingsPath, strlen(settingsPath) + 1);
    PathRemoveFileSpecA(path);
    if (!PathAppendA(path, kTraceLogName)) return;
    file_.SetPath(path);
    hasFile_ = true;
}

bool SupportTrace::EnterCall() noexcept {
    if (depth_++ > 0) return false;
    repeat_ = 0;
    try {
        const bool wanted = hasFile_ && settings_ && settings_->Current().trace;
        if (on_ && !wanted) file_.Close();  // the user may move or delete the log now
        on_ = wanted;
    } catch (const std::bad_alloc&) {
        // A settings file that could not be read keeps the trace as it was.
    }
    return on_;
}

void SupportTrace::LeaveCall() noexcept {
    if (--depth_ == 0 && !pending_.empty()) Write();
}

void SupportTrace::AddLine(const TraceText& text) noexcept {
    const size_t before = pending_.size();
    try {
        if (before + kRunRoom > kLongestTraceAppend) Write();
        SYSTEMTIME now = {};
        GetLocalTime(&now);
        char prefix[96];
        const int length = snprintf(prefix, sizeof prefix,
                                    "%04u-%02u-%02u %02u:%02u:%02u.%03u pid %lu object %ld ",
                                    now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                    now.wSecond, now.wMilliseconds, GetCurrentProcessId(), serial_);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof prefix) return;
        if (pending_.capacity() == 0) pending_.reserve(4096);
        if (pending_.empty()) firstTextAt_ = static_cast<size_t>(length);
        pending_.append(prefix, static_cast<size_t>(length));
        pending_.append(text.Text(), text.Length());
        pending_.append("\r\n");
        ++pendingLines_;
    } catch (const std::bad_alloc&) {
        pending_.resize(std::min(before, pending_.size()));
        ++dropped_;
    }
}

void SupportTrace::Block(const TraceText& described, const DriverOutcome& outcome) noexcept {
    TraceText line;
    line.Add("  ");
    line.Add(described.Text(), described.Length());
    if (repeat_ > 0) {
        // After "repeated transmission", the framing 0xE1 of every repeat.
        line.Add(" ");
        line.AddNumber(repeat_);
        line.Add(" of ");
        line.AddNumber(repeats_);
        if (pauseMs_ > 0) {
            line.Add(", after ");
            line.AddNumber(pauseMs_);
            line.Add(" ms");
        }
        repeat_ = 0;
    }
    line.Add(" -> ");
    if (!outcome.driverHadBlock) line.Add("not sent, QuerySupported answered ");
    line.AddResult(outcome.result);
    AddLine(line);
}

void SupportTrace::Channel(const SwitchSettings& channel, LONG lowFrequency,
                           LONG highFrequency) noexcept {
    if (!on_) return;
    TraceText line;
    line.Add("  channel ");
    line.AddNumber(channel.frequency);
    line.Add(" kHz, ");
    switch (channel.polarisation) {
        case BDA_POLARISATION_LINEAR_H:
            line.Add("horizontal");
            break;
        case BDA_POLARISATION_LINEAR_V:
            line.Add("vertical");
            break;
        case BDA_POLARISATION_CIRCULAR_L:
            line.Add("left-hand circular");
            break;
        case BDA_POLARISATION_CIRCULAR_R:
            line.Add("right-hand circular");
            break;
        default:
            line.Add("no polarisation");
            break;
    }
    // As the host's locator carries it: hosts differ in the unit.
    line.Add(", symbol rate ");
    line.AddNumber(channel.symbolRate);
    line.Add(", LNB ");
    line.AddNumber(lowFrequency);
    line.Add("/");
    line.AddNumber(highFrequency);
    line.Add(" kHz");
    line.Add(channel.highBand ? " (high band)" : "");
    line.Add(", switch type ");
    line.AddNumber(channel.switchType);
    line.Add(", LNB index ");
    line.AddNumber(channel.lnbIndex);
    AddLine(line);
}

void SupportTrace::DishWait(DWORD plannedMs, ULONGLONG waitedMs, bool endedEarly) noexcept {
    if (!on_) return;
    TraceText line;
    line.Add("  waited ");
    line.AddNumber(static_cast<long long>(waitedMs));
    line.Add(" ms of ");
    line.AddNumber(plannedMs);
    line.Add(
        endedEarly
            ? " for the dish: a newer tune, a detach or a call that moved the dish ended the wait"
            : " for the dish: it should be there");
    AddLine(line);
    Write();
}

void SupportTrace::Write() noexcept {
    if (pending_.empty()) return;
    try {
        if (dropped_ > 0) {
            std::string marker;
            AddDropped(marker, dropped_);
            pending_.insert(firstTextAt_, marker);
        }
    } catch (const std::bad_alloc&) {
        // Told by a later line.
    }
    const bool written = hasFile_ && file_.Append(pending_.data(), pending_.size());
    dropped_ = written ? 0 : dropped_ + pendingLines_;
    pending_.clear();
    pendingLines_ = 0;
}

TracedCall::TracedCall(SupportTrace& trace, const char* call,
                       std::initializer_list<long long> arguments) noexcept
    : trace_(trace) {
    if (!trace_.EnterCall()) return;
    TraceText text;
    text.Add(call);
    if (arguments.size() > 0) {
        const char* separator = "(";
        for (const long long argument : arguments) {
            text.Add(separator);
            text.AddNumber(argument);
            separator = ", ";
        }
        text.Add(")");
    }
    trace_.AddLine(text);
}

TracedCall::TracedCall(SupportTrace& trace, const char* call, const char* name) noexcept
    : trace_(trace) {
    if (!trace_.EnterCall()) return;
    TraceText text;
    text.Add(call);
    if (!name) {
        text.Add("(null)");
    } else {
        // Bytes of the code page in use stand as they are; a control byte
        // would break the line, so it is written as \xNN.
        text.Add("(\"");
        size_t shown = 0;
        for (; name[shown] != '\0' && shown < MAX_PATH; ++shown) {
            const BYTE c = static_cast<BYTE>(name[shown]);
            if (c < 0x20 || c == 0x7F) {
                char escaped[8];
                snprintf(escaped, sizeof escaped, "\\x%02X", c);
                text.Add(escaped);
            } else {
                text.Add(&name[shown], 1);
            }
        }
        text.Add(name[shown] == '\0' ? "\")" : "...\")");
    }
    trace_.AddLine(text);
}

TracedCall::TracedCall(SupportTrace& trace, const char* call, const BYTE* bytes,
                       ULONG length) noexcept
    : trace_(trace) {
    if (!trace_.EnterCall()) return;
    TraceText text;
    text.Add(call);
    text.Add("(");
    if (!bytes) {
        text.Add("null, ");
        text.AddNumber(length);
    } else if (length > TUNEREXT_MESSAGE_MAX) {
        // More than a block holds: the call refuses it unread.
        text.AddNumber(length);
        text.Add(" bytes, not read");
    } else {
        text.AddHex(bytes, length);
    }
    text.Add(")");
    trace_.AddLine(text);
}

HRESULT DroppedTraceLines(const char* logPath, ULONGLONG* dropped) {
    if (!dropped) return E_POINTER;
    *dropped = 0;
    if (!logPath || strlen(logPath) + 2 >= MAX_PATH) return E_INVALIDARG;
    return GuardCom([&]() -> HRESULT {
        char older[MAX_PATH];
        snprintf(older, sizeof older, "%s.1", logPath);
        ULONGLONG total = 0;
        for (const char* path : {logPath, static_cast<const char*>(older)}) {
            std::string bytes;
            RETURN_IF_FAILED(ReadFileBytes(path, bytes));
            total += DroppedInLog(bytes);
        }
        *dropped = total;
        return S_OK;
    });
}

}  // namespace sattuner
