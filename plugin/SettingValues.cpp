/*
 * Turns the text of a setting into a number, an angle or a yes/no, and puts a refusal into words
 * as a ValueProblem: why, and often what to write instead. The readers clear the problem first and
 * set the caller's value only on success, so a default put there beforehand survives a refusal.
 * The number readers move one index through the text and refuse whatever is left over. Leading
 * spaces are not skipped: "5" reads, " 5" does not.
 */
#include "SettingValues.h"

#include <cmath>
#include <cstdio>

namespace sattuner {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void SkipSpaces(const std::string& text, size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
}

// The degree sign as the ANSI code page writes it ("" where it has none).
const std::string& AnsiDegreeSign() {
    // Converted once, on the first call; later calls share the string.
    static const std::string sign = [] {
        char bytes[8] = {};
        BOOL defaulted = FALSE;
        const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\u00B0", 1, bytes,
                                               sizeof bytes, nullptr, &defaulted);
        // A substituted default character is not the sign, so it counts as none.
        return length > 0 && !defaulted ? std::string(bytes, static_cast<size_t>(length))
                                        : std::string();
    }();
    return sign;
}

bool SkipDegreeSign(const std::string& text, size_t& at) {
    // The UTF-8 bytes come first, then the ANSI form, so text in either encoding is understood.
    // The empty form must be passed over: it would match anywhere and report a sign where none
    // stands.
    for (const std::string& sign : {std::string("\xC2\xB0"), AnsiDegreeSign()}) {
        if (!sign.empty() && text.compare(at, sign.size(), sign) == 0) {
            at += sign.size();
            return true;
        }
    }
    return false;
}

// [sign] digits [(.|,) digits]: the number's text from at; false without a digit.
bool ScanNumber(const std::string& text, size_t& at, double& number, bool& hasSign) {
    bool minus = false;
    hasSign = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        minus = text[at] == '-';
        hasSign = true;
        ++at;
    }
    number = 0;
    int digits = 0;
    while (at < text.size() && IsDigit(text[at])) {
        // Leading zeros count too: "0000001" is refused at its seventh digit.
        if (++digits > 6) return false;
        number = number * 10 + (text[at] - '0');
        ++at;
    }
    // Point and comma both separate the fraction, whatever the locale: "19,2" and "19.2" read
    // alike.
    if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        const size_t separator = at++;
        double scale = 0.1;
        int fraction = 0;
        while (at < text.size() && IsDigit(text[at])) {
            // Digits after the ninth are still consumed, so that they do not turn up as text after
            // the number.
            if (fraction < 9) number += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
            ++fraction;
        }
        if (fraction == 0 && digits == 0) at = separator;
        // Fraction digits count, so ".5" is a number; "5." passes as 5, and a separator alone
        // fails.
        digits += fraction;
    }
    if (minus) number = -number;
    return digits > 0;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The number a value starts with; false, with why, when there is none.
bool StartsWithNumber(const std::string& text, size_t& at, double& number, bool& hasSign,
                      ValueProblem& problem) {
    if (text.empty()) {
        problem.why = "empty";
        return false;
    }
    if (!ScanNumber(text, at, number, hasSign)) {
        problem.why = Quoted(text) + " is not a number";
        return false;
    }
    return true;
}

}  // namespace

std::string WithoutComment(const std::string& value) {
    size_t end = value.size();
    for (size_t i = 0; i < value.size(); ++i) {
        // A mark inside a word belongs to the value: "a;b" stays whole, while "19.2E ; note"
        // becomes "19.2E".
        if ((value[i] == ';' || value[i] == '#') && (i == 0 || IsSpace(value[i - 1]))) {
            end = i;
            break;
        }
    }
    while (end > 0 && IsSpace(value[end - 1])) --end;
    return value.substr(0, end);
}

// Six decimals, then the trailing zeros and a bare point go: 19.2 passes through "19.200000", 100
// through "100.". A tiny negative that rounds to "-0" becomes "0".
std::string NumberText(double value) {
    char text[32];
    snprintf(text, sizeof text, "%.6f", value);
    std::string result(text);
    while (!result.empty() && result.back() == '0') result.pop_back();
    if (!result.empty() && result.back() == '.') result.pop_back();
    if (result == "-0") result = "0";
    return result;
}

bool ReadDegrees(const std::string& text, char positive, char negative, double most, double& value,
                 ValueProblem& problem) {
    problem = {};
    size_t at = 0;
    double number = 0;
    bool hasSign = false;
    if (!StartsWithNumber(text, at, number, hasSign, problem)) return false;
    SkipSpaces(text, at);
    if (SkipDegreeSign(text, at)) SkipSpaces(text, at);
    // Without the sign, so that advice can add a letter: "-5W" gets "write 5E or 5W".
    const std::string digits = NumberText(std::fabs(number));
    if (at < text.size()) {
        const std::string rest = text.substr(at);
        const char letter = Upper(rest[0]);
        // A NUL positive letter switches hemisphere letters off. The caller passes both in upper
        // case, since the text's letter is raised before comparing.
        const bool isLetter = positive != '\0' && (letter == positive || letter == negative);
        if (isLetter && rest.size() == 1) {
            if (hasSign) {
                problem.why = "a sign and a hemisphere letter";
                problem.write = "write " + digits + positive + " or " + digits + negative;
                return false;
            }
            if (letter == negative) number = -number;
            ++at;
        } else {
            problem.why = Quoted(rest) + " after the number";
            // "19.2East" leaves "East", whose first letter still gives the advice "write 19.2E".
            if (isLetter && !hasSign) problem.write = "write " + digits + letter;
            return false;
        }
    }
    if (std::fabs(number) > most) {
        problem.why = NumberText(std::fabs(number)) + " is beyond " + NumberText(most);
        return false;
    }
    value = number;
    return true;
}

// Accepts east up to but not including 360 and west up to 180, and returns -180 to 180, east
// positive.
bool ReadOrbitalPosition(const std::string& text, double& longitude, ValueProblem& problem) {
    double read = 0;
    if (!ReadDegrees(text, 'E', 'W', 360, read, problem)) {
        if (problem.write.empty()) problem.write = "write it as 19.2E or 0.8W";
        return false;
    }
    if (read < -180) {
        problem.why = NumberText(-read) + " W is beyond 180";
        // 200W reads as -200, and 360 - 200 gives the advice "160E".
        problem.write = "write it as " + NumberText(360 + read) + "E";
        return false;
    }
    if (read >= 360) {
        problem.why = "360 E is a whole turn";
        problem.write = "write 0E";
        return false;
    }
    // 345E becomes -15, that is 15W; exactly 180 stays as it is.
    longitude = read > 180 ? read - 360 : read;
    return true;
}

// Both bounds are allowed values; no letter or degree sign may follow, only spaces.
bool ReadNumber(const std::string& text, double least, double most, double& value,
                ValueProblem& problem) {
    problem = {};
    size_t at = 0;
    double number = 0;
    bool hasSign = false;
    if (!StartsWithNumber(text, at, number, hasSign, problem)) return false;
    SkipSpaces(text, at);
    if (at < text.size()) {
        problem.why = Quoted(text.substr(at)) + " after the number";
        problem.write = "write " + NumberText(number);
        return false;
    }
    if (number < least || number > most) {
        problem.why =
            NumberText(number) + " is outside " + NumberText(least) + " to " + NumberText(most);
        return false;
    }
    value = number;
    return true;
}

bool ReadWhole(const std::string& text, ULONG most, ULONG& value, ValueProblem& problem) {
    problem = {};
    if (text.empty()) {
        problem.why = "empty";
        return false;
    }
    ULONG number = 0;
    for (const char c : text) {
        if (!IsDigit(c)) {
            problem.why = Quoted(text) + " is not a whole number from 0 to " + std::to_string(most);
            return false;
        }
        number = number * 10 + static_cast<ULONG>(c - '0');
        // Checked after each digit, so a long run of digits stops as soon as it passes the bound
        // instead of growing until it wraps.
        if (number > most) {
            problem.why = Quoted(text) + " is above " + std::to_string(most);
            return false;
        }
    }
    value = number;
    return true;
}

bool ReadSwitch(const std::string& text, bool& value, ValueProblem& problem) {
    problem = {};
    std::string word;
    // Case is ignored but the whole word must match: "Yes" passes, "yes " with a space does not.
    for (const char c : text) word += Upper(c);
    for (const char* yes : {"1", "YES", "ON", "TRUE"}) {
        if (word == yes) {
            value = true;
            return true;
        }
    }
    for (const char* no : {"0", "NO", "OFF", "FALSE"}) {
        if (word == no) {
            value = false;
            return true;
        }
    }
    problem.why = text.empty() ? "empty" : Quoted(text) + " is neither yes nor no";
    problem.write = "write 1 or 0 (yes/no, on/off, true/false)";
    return false;
}

}  // namespace sattuner
