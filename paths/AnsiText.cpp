#include "AnsiText.h"

#include <cstring>
#include <string>

namespace sattuner {

namespace {

bool IsContinuation(char c) { return (static_cast<BYTE>(c) & 0xC0) == 0x80; }

// The length a UTF-8 sequence announces in its first byte; 1 for a byte
// that starts none.
size_t Utf8SequenceLength(BYTE lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
}

// Bytes of the character at text, which ends after length bytes or at a
// NUL: 1 to 4 (1 for a byte that starts no valid character), or 0 when the
// text ends inside the character.
size_t LengthWithin(const char* text, size_t length, UINT codePage) {
    const BYTE lead = static_cast<BYTE>(text[0]);
    if (codePage == CP_UTF8) {
        const size_t wanted = Utf8SequenceLength(lead);
        size_t present = 1;
        while (present < wanted && present < length && IsContinuation(text[present])) ++present;
        if (present == wanted) return wanted;
        return present == length || text[present] == '\0' ? 0 : 1;  // cut short, or malformed
    }
    if (IsDBCSLeadByteEx(codePage, lead)) return length >= 2 && text[1] != '\0' ? 2 : 0;
    return 1;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

size_t CharacterLength(const char* text, UINT codePage) {
    if (text[0] == '\0') return 1;
    // A character the text cuts short stands as its single first byte.
    const size_t length = LengthWithin(text, static_cast<size_t>(-1), codePage);
    return length > 0 ? length : 1;
}

size_t CutAtCharacterBoundary(const char* text, size_t length, size_t limit, UINT codePage) {
    const size_t bound = length < limit ? length : limit;
    size_t end = 0;
    while (end < bound) {
        const size_t step = LengthWithin(text + end, length - end, codePage);
        if (step == 0 || end + step > bound) break;
        end += step;
    }
    return end;
}

bool SameNameIgnoringAsciiCase(const char* a, const char* b, UINT codePage) {
    for (;;) {
        const size_t length = CharacterLength(a, codePage);
        if (length > 1) {
            for (size_t i = 0; i < length; ++i) {
                if (a[i] != b[i]) return false;
            }
            a += length;
            b += length;
            continue;
        }
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
        if (*a == '\0') return true;
        ++a;
        ++b;
    }
}

bool SurvivesWideRoundTrip(const char* text, UINT codePage) {
    const int length = static_cast<int>(strlen(text));
    if (length == 0) return true;
    const int wideLength = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (wideLength <= 0) return false;
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(codePage, 0, text, length, &wide[0], wideLength);
    const int backLength =
        WideCharToMultiByte(codePage, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (backLength != length) return false;
    std::string back(static_cast<size_t>(backLength), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), wideLength, &back[0], backLength, nullptr,
                        nullptr);
    return memcmp(back.data(), text, back.size()) == 0;
}

}  // namespace sattuner
