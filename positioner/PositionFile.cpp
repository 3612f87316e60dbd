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
            // The last string may be cut: it goes.
            while (length > 0 && text[length - 1] != '\0') --length;
            break;
        }
    }
    ParsePositionSection(text.data(), length, contents);
    return S_OK;
}

}  // namespace sattuner
