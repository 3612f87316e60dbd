#include "PositionFile.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "AnsiText.h"
#include "SharedIniFile.h"

namespace sattuner {

namespace {

constexpr char kSection[] = "Position";
constexpr char kCountKey[] = "0";
const HRESULT kUnsafeToRewrite = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

// The section is read into a buffer that grows to this bound, well above
// what kMostEntriesRead entries of 259 characters take; a section beyond it
// is taken as far as it fits.
constexpr DWORD kFirstSectionSize = 64 * 1024;
constexpr DWORD kLargestSectionSize = 4 * 1024 * 1024;
// The buffers the profile functions read an integer and an entry into.
constexpr size_t kIntegerTextSize = 30;
constexpr size_t kEntryTextSize = MAX_PATH;

// What the profile functions copy out of a value into a buffer of size
// characters: a pair of enclosing quotes goes, the rest is cut to size - 1.
// When the value with its closing quote is longer than the buffer, the
// closing quote was never copied and the last character copied goes in its
// stead; the platform does so, and so must we.
template <typename Char>
size_t ProfileCopy(const Char* value, size_t length, size_t size, Char* out) {
    size_t start = 0;
    bool quoted = false;
    if (length > 1 && (value[0] == '"' || value[0] == '\'') && value[length - 1] == value[0]) {
        quoted = true;
        start = 1;
    }
    const size_t rest = length - start;
    size_t kept = std::min(rest, size - 1);
    std::copy(value + start, value + start + kept, out);
    if (quoted && size >= rest && kept > 0) --kept;
    out[kept] = 0;
    return kept;
}

bool IsAscii(const char* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
    }
    return true;
}

// An entry's value as GetPrivateProfileStringA gives it into 260 bytes. The
// platform copies it as wide characters and converts the copy back; for
// ASCII text, a byte is a character in every ANSI code page.
void EntryText(const char* value, char (&out)[kEntryTextSize]) {
    memset(out, 0, sizeof out);
    const size_t length = strlen(value);
    if (IsAscii(value, length)) {
        ProfileCopy(value, length, kEntryTextSize, out);
        return;
    }
    const int wideLength =
        MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(length), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, value, static_cast<int>(length), &wide[0], wideLength);
    wchar_t copied[kEntryTextSize];
    const size_t kept = ProfileCopy(wide.c_str(), wide.size(), kEntryTextSize, copied);
    if (kept == 0) return;
    // A conversion that doesn't fit leaves what it wrote, cut anywhere.
    WideCharToMultiByte(CP_ACP, 0, copied, static_cast<int>(kept), out, kEntryTextSize - 1, nullptr,
                        nullptr);
}

int DigitOf(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    return -1;
}

// The count as GetPrivateProfileIntA reads it: 29 characters of the value at
// most, leading control characters and blanks skipped, a sign, a "0x", "0o"
// or "0b" base, digits up to the first other character, wrapping on
// overflow. Only ASCII characters take part, so bytes serve.
LONG IntegerOf(const char* value) {
    char text[kIntegerTextSize];
    const size_t length = ProfileCopy(value, strlen(value), kIntegerTextSize, text);
    size_t at = 0;
    while (at < length && static_cast<unsigned char>(text[at]) <= ' ') ++at;
    bool negative = false;
    if (at < length && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    ULONG base = 10;
    if (length - at >= 2 && text[at] == '0') {
        const char mark = text[at + 1];
        base = mark == 'x' ? 16 : mark == 'o' ? 8 : mark == 'b' ? 2 : 10;
        if (base != 10) at += 2;
    }
    ULONG total = 0;
    for (; at < length; ++at) {
        const int digit = DigitOf(text[at]);
        if (digit < 0 || static_cast<ULONG>(digit) >= base) break;
        total = total * base + static_cast<ULONG>(digit);
    }
    return static_cast<LONG>(negative ? 0u - total : total);
}

// The entry number a key names: "0" to kMostEntriesRead written as "%d"
// writes them, or -1.
LONG KeyNumberOf(const char* key, size_t length) {
    if (length == 0 || length > 5 || (key[0] == '0' && length > 1)) return -1;
    LONG number = 0;
    for (size_t i = 0; i < length; ++i) {
        if (key[i] < '0' || key[i] > '9') return -1;
        number = number * 10 + (key[i] - '0');
    }
    return number <= kMostEntriesRead ? number : -1;
}

// Value text written as a store writes it: decimal digits, or nothing.
bool IsWholeNumberText(const char* value) {
    for (const char* c = value; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
    }
    return true;
}

// UTF-16 without a byte-order mark: text of the Latin letters, digits and
// signs has a zero in every other byte, which no ANSI text has.
bool LooksLikeUtf16(const std::string& bytes) {
    size_t zeros[2] = {0, 0};
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') ++zeros[i % 2];
    }
    const size_t pairs = bytes.size() / 2;
    return pairs > 0 && (zeros[0] * 4 >= pairs || zeros[1] * 4 >= pairs);
}

// One line of the file: where it starts, where its text ends (before the
// line end) and where the next line starts.
struct Line {
    size_t start;
    size_t contentEnd;
    size_t end;
};

std::vector<Line> SplitLines(const std::string& text) {
    std::vector<Line> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string::npos ? text.size() : newline + 1;
        size_t contentEnd = newline == std::string::npos ? text.size() : newline;
        if (contentEnd > at && text[contentEnd - 1] == '\r') --contentEnd;
        lines.push_back({at, contentEnd, end});
        at = end;
    }
    return lines;
}

// The line end the file uses, CRLF for a file that has none yet.
std::string LineEndOf(const std::string& text) {
    const size_t newline = text.find('\n');
    if (newline != std::string::npos && (newline == 0 || text[newline - 1] != '\r')) return "\n";
    return "\r\n";
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text, size_t from, size_t to) {
    while (from < to && IsBlank(text[from])) ++from;
    while (to > from && IsBlank(text[to - 1])) --to;
    return text.substr(from, to - from);
}

// "[name]" with blanks around: the section's name, as the platform takes it.
bool SectionNameOf(const std::string& text, const Line& line, std::string& name) {
    size_t at = line.start;
    while (at < line.contentEnd && IsBlank(text[at])) ++at;
    if (at >= line.contentEnd || text[at] != '[') return false;
    const size_t close = text.rfind(']', line.contentEnd - 1);
    const size_t to = close == std::string::npos || close <= at ? line.contentEnd : close;
    name = Trimmed(text, at + 1, to);
    return true;
}

// The key of a line inside a section: the text before its first '=', or
// the whole line, without the blanks around it; none for a blank line.
bool KeyOf(const std::string& text, const Line& line, std::string& key) {
    const size_t equals = text.find('=', line.start);
    const size_t to =
        equals == std::string::npos || equals > line.contentEnd ? line.contentEnd : equals;
    key = Trimmed(text, line.start, to);
    return !key.empty() || to < line.contentEnd;
}

}  // namespace

void ParsePositionEntry(const char* value, MotorPosition& record) {
    const char* comma = strchr(value, ',');
    const size_t nameLength = comma ? static_cast<size_t>(comma - value) : strlen(value);
    // Never half a character: a long value comes cut to the field's size.
    const size_t kept = CutAtCharacterBoundary(value, nameLength, kPositionNameSize - 1, GetACP());
    memcpy(record.name, value, kept);
    record.name[kept] = '\0';
    record.number = StrToIntA(comma ? comma + 1 : value);
}

void ParsePositionSection(const char* text, size_t length, PositionFileContents& contents) {
    // The value of the first string of each key, as a lookup by key finds
    // it; a key without '=' has none, and hides later ones all the same.
    static const char kNoValue[] = "";
    std::vector<const char*> values(static_cast<size_t>(kMostEntriesRead) + 1, nullptr);
    for (size_t at = 0; at < length && text[at] != '\0';) {
        const char* entry = text + at;
        const size_t entryLength = strnlen(entry, length - at);
        at += entryLength + 1;
        const char* equals = static_cast<const char*>(memchr(entry, '=', entryLength));
        const size_t keyLength = equals ? static_cast<size_t>(equals - entry) : entryLength;
        const LONG key = KeyNumberOf(entry, keyLength);
        if (key < 0 || values[static_cast<size_t>(key)]) continue;
        values[static_cast<size_t>(key)] = equals ? equals + 1 : kNoValue;
    }

    contents.count = IntegerOf(values[0] ? values[0] : kNoValue);
    contents.countIsWhole = IsWholeNumberText(values[0] ? values[0] : kNoValue);
    contents.records.clear();
    if (contents.count <= 0) return;
    const LONG entries = std::min(contents.count, kMostEntriesRead);
    contents.records.reserve(static_cast<size_t>(entries));
    for (LONG k = 1; k <= entries; ++k) {
        const char* value = values[static_cast<size_t>(k)];
        char copied[kEntryTextSize];
        EntryText(value ? value : kNoValue, copied);
        MotorPosition record = {};
        ParsePositionEntry(copied, record);
        contents.records.push_back(record);
    }
}

HRESULT ReadPositionFile(const char* path, PositionFileContents& contents) {
    contents = PositionFileContents();
    // Open while it is read: another program can't shut the profile read
    // out, so a read that gives nothing is a file without the section.
    const IniFileReading file(path);
    if (file.Result() == S_FALSE) return S_OK;
    if (FAILED(file.Result())) return file.Result();
    // What the platform keeps of an earlier read may hide another writer's
    // change that left the file's time and size as they were.
    ForgetCachedIni(path);
    std::vector<char> text;
    DWORD length = 0;
    for (DWORD size = kFirstSectionSize;; size *= 2) {
        text.assign(size, '\0');
        length = GetPrivateProfileSectionA(kSection, text.data(), size, path);
        // size - 2 is how the platform says the section did not fit.
        if (length < size - 2) break;
        if (size >= kLargestSectionSize) {
            contents.cut = true;
            // The last string may be cut: it goes.
            while (length > 0 && text[length - 1] != '\0') --length;
            break;
        }
    }
    ParsePositionSection(text.data(), length, contents);
    return S_OK;
}

std::vector<LONG> NumbersInEntryLines(const std::string& bytes) {
    std::vector<LONG> numbers;
    bool inSection = false;
    for (const Line& line : SplitLines(bytes)) {
        std::string name;
        if (SectionNameOf(bytes, line, name)) {
            inSection = lstrcmpiA(name.c_str(), kSection) == 0;
            continue;
        }
        std::string key;
        if (!inSection || !KeyOf(bytes, line, key)) continue;
        if (KeyNumberOf(key.c_str(), key.size()) < 1) continue;
        const std::string text = bytes.substr(line.start, line.contentEnd - line.start);
        const size_t equals = text.find('=');
        if (equals == std::string::npos) continue;
        const size_t comma = text.find(',', equals + 1);
        numbers.push_back(
            StrToIntA(text.c_str() + (comma == std::string::npos ? equals + 1 : comma + 1)));
    }
    return numbers;
}

HRESULT EditPositionFile(const std::string& old, const PositionEdit& edit, std::string& edited) {
    edited.clear();
    const bool byteOrderMark16 = old.size() >= 2 && ((old[0] == '\xFF' && old[1] == '\xFE') ||
                                                     (old[0] == '\xFE' && old[1] == '\xFF'));
    if (byteOrderMark16 || LooksLikeUtf16(old)) return kUnsafeToRewrite;
    // A file that starts with the UTF-8 mark: Windows reads it as ANSI text
    // with the mark before the first line, so the first line's section is
    // out of its sight, while Wine reads it as UTF-8. No edit suits both.
    if (old.compare(0, 3, "\xEF\xBB\xBF") == 0) return kUnsafeToRewrite;

    const std::string lineEnd = LineEndOf(old);
    std::vector<Line> lines = SplitLines(old);
    // The first section of the name, as the platform looks keys up there.
    size_t sectionAt = lines.size();
    size_t sectionEnd = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string name;
        if (!SectionNameOf(old, lines[i], name)) continue;
        if (sectionAt == lines.size()) {
            if (lstrcmpiA(name.c_str(), kSection) == 0) sectionAt = i;
        } else {
            sectionEnd = i;
            break;
        }
    }

    struct Change {
        const char* key;
        std::string line;
        bool mustBeNew;
        size_t at;
    };
    Change changes[] = {{kCountKey, std::string(kCountKey) + "=" + edit.countText, false, 0},
                        {edit.key, std::string(edit.key) + "=" + edit.value, edit.newKey, 0}};
    size_t lastKeyLine = sectionAt;
    for (Change& change : changes) change.at = lines.size();
    if (sectionAt < lines.size()) {
        for (size_t i = sectionAt + 1; i < sectionEnd; ++i) {
            std::string key;
            if (!KeyOf(old, lines[i], key)) continue;
            lastKeyLine = i;
            for (Change& change : changes) {
                if (change.at == lines.size() && lstrcmpiA(key.c_str(), change.key) == 0) {
                    change.at = i;
                }
            }
        }
    }
    for (const Change& change : changes) {
        if (change.mustBeNew && change.at != lines.size()) return kUnsafeToRewrite;
    }

    // The lines to add go after the section's last key, or into a section
    // of their own at the end.
    std::string added;
    for (const Change& change : changes) {
        if (change.at == lines.size()) added += change.line + lineEnd;
    }
    size_t insertAt = old.size();
    if (sectionAt < lines.size()) {
        insertAt = lines[lastKeyLine].end;
    } else {
        added = "[" + std::string(kSection) + "]" + lineEnd + added;
    }
    // A last line without its line end gets one before anything follows it.
    if (!added.empty() && insertAt == old.size() && !old.empty() && old.back() != '\n') {
        added = lineEnd + added;
    }

    // Each change in the order of the file: where it starts, what it
    // takes out, what goes in.
    struct Splice {
        size_t start;
        size_t end;
        std::string text;
    };
    std::vector<Splice> splices;
    for (const Change& change : changes) {
        if (change.at == lines.size()) continue;
        splices.push_back({lines[change.at].start, lines[change.at].contentEnd, change.line});
    }
    if (splices.size() == 2 && splices[1].start < splices[0].start)
        std::swap(splices[0], splices[1]);
    if (!added.empty()) splices.push_back({insertAt, insertAt, added});
    size_t copied = 0;
    for (const Splice& splice : splices) {
        edited.append(old, copied, splice.start - copied);
        edited += splice.text;
        copied = splice.end;
    }
    edited.append(old, copied, std::string::npos);
    return S_OK;
}

std::vector<PositionKeyLine> PositionKeyLines(const std::string& bytes) {
    std::vector<PositionKeyLine> keys;
    bool inSection = false;
    bool sectionSeen = false;
    for (const Line& line : SplitLines(bytes)) {
        std::string name;
        if (SectionNameOf(bytes, line, name)) {
            // The first section of the name, as the platform looks keys up there.
            if (inSection) break;
            inSection = !sectionSeen && lstrcmpiA(name.c_str(), kSection) == 0;
            sectionSeen = sectionSeen || inSection;
            continue;
        }
        std::string key;
        if (!inSection || !KeyOf(bytes, line, key)) continue;
        size_t keyStart = line.start;
        while (keyStart < line.contentEnd && IsBlank(bytes[keyStart])) ++keyStart;
        keys.push_back({line.start, keyStart, keyStart + key.size(), line.contentEnd, line.end,
                        KeyNumberOf(key.c_str(), key.size())});
    }
    return keys;
}

}  // namespace sattuner
