/*
 * Converts HRESULT values to text and back, using two tables read by both directions. ResultName
 * tries the table of plain names, then the Win32 form, then hexadecimal, so each value gets some
 * text. ParseResult takes the same three forms in the same order, which lets printed text be read
 * back to the same value.
 */
#include "ResultNames.h"

#include <cstdio>
#include <cstdlib>

namespace hostsim {

namespace {

struct Named {
    HRESULT code;
    const char* name;
};

// Codes with names of their own, first match wins.
constexpr Named kResults[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_ABORT, "E_ABORT"},
    {E_FAIL, "E_FAIL"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_HANDLE, "E_HANDLE"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {static_cast<HRESULT>(0x80040216), "VFW_E_NOT_FOUND"},
    {static_cast<HRESULT>(0x80020006), "DISP_E_UNKNOWNNAME"},
    {static_cast<HRESULT>(0x80020005), "DISP_E_TYPEMISMATCH"},
    {static_cast<HRESULT>(0x80020008), "DISP_E_BADVARTYPE"},
};

// Win32 errors a driver or the system may hand back, for HRESULT_FROM_WIN32.
constexpr struct {
    DWORD code;
    const char* name;
} kWin32Errors[] = {
    {ERROR_FILE_NOT_FOUND, "ERROR_FILE_NOT_FOUND"},
    {ERROR_PATH_NOT_FOUND, "ERROR_PATH_NOT_FOUND"},
    {ERROR_INVALID_FUNCTION, "ERROR_INVALID_FUNCTION"},
    {ERROR_NOT_READY, "ERROR_NOT_READY"},
    {ERROR_BAD_COMMAND, "ERROR_BAD_COMMAND"},
    {ERROR_CRC, "ERROR_CRC"},
    {ERROR_GEN_FAILURE, "ERROR_GEN_FAILURE"},
    {ERROR_NOT_SUPPORTED, "ERROR_NOT_SUPPORTED"},
    {ERROR_BUSY, "ERROR_BUSY"},
    {ERROR_SEM_TIMEOUT, "ERROR_SEM_TIMEOUT"},
    {ERROR_INSUFFICIENT_BUFFER, "ERROR_INSUFFICIENT_BUFFER"},
    {ERROR_MOD_NOT_FOUND, "ERROR_MOD_NOT_FOUND"},
    {ERROR_PROC_NOT_FOUND, "ERROR_PROC_NOT_FOUND"},
    {ERROR_IO_DEVICE, "ERROR_IO_DEVICE"},
    {ERROR_DEVICE_NOT_CONNECTED, "ERROR_DEVICE_NOT_CONNECTED"},
    {ERROR_NOT_FOUND, "ERROR_NOT_FOUND"},
    {ERROR_TIMEOUT, "ERROR_TIMEOUT"},
    {ERROR_SET_NOT_FOUND, "ERROR_SET_NOT_FOUND"},
};

// Shared by the printing and the parsing side, so both agree on the wrapper's spelling.
constexpr const char kFromWin32[] = "HRESULT_FROM_WIN32(";

}  // namespace

std::string ResultName(HRESULT result) {
    // The plain names must come first: E_ACCESSDENIED is 0x80070005, itself a Win32-facility code,
    // and would otherwise print as HRESULT_FROM_WIN32(5).
    for (const Named& named : kResults) {
        if (named.code == result) return named.name;
    }
    // The facility test ignores the severity bit, hence FAILED: 0x00070005 has the Win32 facility
    // but is a success code, so it falls through to hexadecimal.
    if (HRESULT_FACILITY(result) == FACILITY_WIN32 && FAILED(result)) {
        const DWORD code = HRESULT_CODE(result);
        for (const auto& error : kWin32Errors) {
            if (error.code == code) return std::string(kFromWin32) + error.name + ")";
        }
        return std::string(kFromWin32) + std::to_string(code) + ")";
    }
    // Ten characters and the terminator are needed, so 16 is enough.
    char hex[16];
    snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(result));
    return hex;
}

// On false, result keeps the value the caller had in it.
bool ParseResult(const std::string& text, HRESULT& result) {
    for (const Named& named : kResults) {
        if (text == named.name) {
            result = named.code;
            return true;
        }
    }
    const std::string prefix = kFromWin32;
    // The extra 1 is for the closing parenthesis, so at least one character lies between the
    // parentheses.
    if (text.size() > prefix.size() + 1 && text.compare(0, prefix.size(), prefix) == 0 &&
        text.back() == ')') {
        const std::string inner = text.substr(prefix.size(), text.size() - prefix.size() - 1);
        for (const auto& error : kWin32Errors) {
            if (inner == error.name) {
                result = HRESULT_FROM_WIN32(error.code);
                return true;
            }
        }
        char* end = nullptr;
        const unsigned long code = strtoul(inner.c_str(), &end, 0);
        // The code field of an HRESULT has 16 bits; a larger number would lose its upper part.
        // Zero is refused because HRESULT_FROM_WIN32(0) is S_OK, not a failure.
        if (!inner.empty() && *end == '\0' && code > 0 && code <= 0xFFFF) {
            result = HRESULT_FROM_WIN32(code);
            return true;
        }
        return false;
    }
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        char* end = nullptr;
        const unsigned long code = strtoul(text.c_str(), &end, 16);
        // Ten characters are "0x" and eight digits, the full 32 bits. For "0xZZ" the conversion
        // stops at the 'x', so the end test refuses it.
        if (*end == '\0' && text.size() <= 10) {
            result = static_cast<HRESULT>(code);
            return true;
        }
    }
    return false;
}

}  // namespace hostsim
