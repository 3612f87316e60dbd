#include "AnsiText.h"

namespace sattuner {

namespace {

bool IsContinuation(char c) { return (static_cast<BYTE>(c) & 0xC0) == 0x80; }

// A well-formed UTF-8 sequence's length from its first byte, 1 otherwise.
size_t Utf8Length(const char* text) {
    const BYTE lead = static_cast<BYTE>(text[0]);
    size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
    }
    for (size_t i = 1; i < length; ++i) {
        if (!IsContinuation(text[i])) return 1;  // cut short or malformed: one byte alone
    }
    return length;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

size_t CharacterLength(const char* text, UINT codePage) {
    if (text[0] == '\0') return 1;
    if (codePage == CP_UTF8) return Utf8Length(text);
    // A lead byte without its second byte stands alone.
    if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[0])) && text[1] != '\0') return 2;
    return 1;
}

size_t CutAtCharacterBoundary(const char* text, size_t length, size_t limit, UINT codePage) {
    const size_t bound = length < limit ? length : limit;
    size_t end = 0;
    while (end < bound) {
        const BYTE lead = static_cast<BYTE>(text[end]);
        size_t step = 1;
        if (codePage == CP_UTF8) {
            // A lead byte whose sequence the text cuts short ends the text.
            const size_t wanted = lead >= 0xF0 && lead <= 0xF4   ? 4
                                  : lead >= 0xE0 && lead <= 0xEF ? 3
                                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                                                 : 1;
            size_t present = 1;
            while (present < wanted && end + present < length &&
                   IsContinuation(text[end + present])) {
                ++present;
            }
            if (present == wanted) {
                step = wanted;
            } else if (end + present == length) {
                break;  // the text itself ends inside this character
            }
        } else if (IsDBCSLeadByteEx(codePage, lead)) {
            if (end + 1 >= length) break;  // a lead byte without its second byte
            step = 2;
        }
        if (end + step > bound) break;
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

}  // namespace sattuner
