/*
 * Writes one line of text to a standard stream in the form its receiver can show. Say and Complain
 * differ just in the stream; both go through WriteLine, which widens the text first and then
 * writes UTF-16 to a console or ANSI bytes elsewhere.
 */
#include "ToolOutput.h"

#include <windows.h>

namespace sattuner::tool {

namespace {

void WriteLine(DWORD which, const std::string& line) {
    HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    const std::wstring wide = Widened(line) + L"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    // This succeeds only for a console; a pipe or a file fails it and gets bytes.
    if (GetConsoleMode(handle, &mode)) {
        WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    const int size = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    if (size <= 0) return;
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), &bytes[0], size,
                        nullptr, nullptr);
    WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// Empty on failure as well, which Widened relies on.
std::wstring Decoded(const std::string& text, UINT codePage, DWORD flags) {
    const int length = MultiByteToWideChar(codePage, flags, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), &wide[0],
                        length);
    return wide;
}

}  // namespace

std::wstring Widened(const std::string& text) {
    if (text.empty()) return std::wstring();
    // The strict flag makes malformed UTF-8 fail: a lone byte E9 followed by a space is decoded as
    // ANSI instead.
    const std::wstring utf8 = Decoded(text, CP_UTF8, MB_ERR_INVALID_CHARS);
    return utf8.empty() ? Decoded(text, CP_ACP, 0) : utf8;
}

void Say(const std::string& line) { WriteLine(STD_OUTPUT_HANDLE, line); }

void Complain(const std::string& line) { WriteLine(STD_ERROR_HANDLE, line); }

}  // namespace sattuner::tool
