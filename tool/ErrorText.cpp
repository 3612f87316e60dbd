/*
 * Makes a phrase that fits into a sentence from the system's message for a code, followed by the
 * code in hex, or "error" and the hex without a message.
 */
#include "ErrorText.h"

#include <cstdio>

namespace sattuner::tool {

std::string ErrorText(HRESULT code) {
    char words[512] = {};
    // No inserts are passed, so placeholders such as %1 must stay as text.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(code), 0, words, sizeof words, nullptr);
    std::string text(words, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    // "Access" becomes "access"; a word that starts with two capitals, such as "RPC", stays.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' &&
        !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    return text.empty() ? std::string("error ") + hex : text + " (" + hex + ")";
}

}  // namespace sattuner::tool
