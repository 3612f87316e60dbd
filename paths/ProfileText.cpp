#include "ProfileText.h"

#include <windows.h>

namespace sattuner {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

std::string Trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsSpace(text[first])) ++first;
    while (last > first && IsSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// The profile functions give a value without one pair of enclosing quotes.
std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0]) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// UTF-16 little-endian after its mark, as UTF-8.
std::string FromUtf16(const std::string& bytes) {
    std::wstring wide((bytes.size() - 2) / 2, L'\0');
    for (size_t i = 0; i < wide.size(); ++i) {
        wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[2 + 2 * i]) |
                                       static_cast<unsigned char>(bytes[3 + 2 * i]) << 8);
    }
    if (wide.empty()) return std::string();
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), size,
                        nullptr, nullptr);
    return narrow;
}

}  // namespace

ProfileEncoding EncodingOf(const std::string& bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        return ProfileEncoding::Utf16;
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return ProfileEncoding::Utf8Mark;
    return ProfileEncoding::Ansi;
}

bool SameProfileName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::vector<ProfileLine> SplitProfile(const std::string& bytes) {
    std::string text;
    switch (EncodingOf(bytes)) {
        case ProfileEncoding::Utf16:
            text = FromUtf16(bytes);
            break;
        case ProfileEncoding::Utf8Mark:
            text = bytes.substr(3);
            break;
        case ProfileEncoding::Ansi:
            text = bytes;
            break;
    }
    std::vector<ProfileLine> lines;
    std::vector<std::string> sectionsSeen;
    std::vector<std::string> keysSeen;  // of the section being read
    std::string section;
    bool sectionRead = true;  // the lines before any section form one of their own
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        ProfileLine line;
        line.number = lines.size() + 1;
        line.text = text.substr(at, end - at);
        at = end == text.size() ? end : end + 1;
        if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
        line.section = section;

        const std::string trimmed = Trimmed(line.text);
        const size_t close = trimmed.find(']');
        if (trimmed.empty()) {
            line.kind = ProfileLine::Kind::Blank;
        } else if (trimmed[0] == ';' || trimmed[0] == '#') {
            line.kind = ProfileLine::Kind::Comment;
        } else if (trimmed[0] == '[' && close != std::string::npos) {
            line.kind = ProfileLine::Kind::Section;
            section = trimmed.substr(1, close - 1);
            line.section = section;
            sectionRead = true;
            for (const std::string& seen : sectionsSeen) {
                if (SameProfileName(seen, section)) sectionRead = false;
            }
            if (sectionRead) sectionsSeen.push_back(section);
            keysSeen.clear();
            line.read = sectionRead;
        } else {
            line.kind = ProfileLine::Kind::Entry;
            const size_t equals = trimmed.find('=');
            line.hasEquals = equals != std::string::npos;
            line.key = Trimmed(trimmed.substr(0, equals));
            if (line.hasEquals) line.value = Unquoted(Trimmed(trimmed.substr(equals + 1)));
            line.read = sectionRead;
            for (const std::string& seen : keysSeen) {
                if (SameProfileName(seen, line.key)) line.read = false;
            }
            if (line.read) keysSeen.push_back(line.key);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace sattuner
