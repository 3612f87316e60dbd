#include "DataPath.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <cstring>

namespace sattuner {

namespace {

constexpr int kCommonAppData = 0x0023;  // CSIDL_COMMON_APPDATA
constexpr int kFlagCreate = 0x8000;     // CSIDL_FLAG_CREATE
constexpr char kVersionLibrary[] = "VersionInfo.dll";
constexpr char kVersionFunction[] = "VI_GetStringValue";

// Steps through ANSI text one character at a time, so that the trail byte of
// a double-byte character is never taken for a backslash or a dot.
size_t NextCharacter(const char* text, size_t at) {
    if (IsDBCSLeadByte(static_cast<BYTE>(text[at])) && text[at + 1] != '\0') return at + 2;
    return at + 1;
}

// 1-based position of the last c in text, 0 when there is none.
size_t LastPositionOf(const char* text, char c) {
    size_t last = 0;
    for (size_t at = 0; text[at] != '\0'; at = NextCharacter(text, at)) {
        if (text[at] == c) last = at + 1;
    }
    return last;
}

// Another host may make the same folder between our look and our try: it is
// there all the same.
bool MadeByAnother(const char* folder) {
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

BOOL GetHostFolder(char* buffer, DWORD size) {
    if (!buffer || size == 0) return FALSE;
    const DWORD length = GetModuleFileNameA(nullptr, buffer, size);
    if (length == 0 || length >= size) {
        buffer[0] = '\0';
        return FALSE;
    }
    PathRemoveFileSpecA(buffer);
    PathAddBackslashA(buffer);
    return TRUE;
}

using StringValueFunction = LONG (*)(const char*, const char*, char*, int, BYTE);

#if defined(__i386__)
// The host's library doesn't say whether it pops its own arguments, so the
// call restores the stack pointer itself: either convention leaves it sound.
extern "C" LONG __cdecl sattuner_call_string_value(FARPROC function, const char* section,
                                                   const char* key, char* buffer, int size,
                                                   unsigned flag);
asm(R"(
    .text
    .globl _sattuner_call_string_value
_sattuner_call_string_value:
    pushl %ebp
    movl %esp, %ebp
    pushl 28(%ebp)
    pushl 24(%ebp)
    pushl 20(%ebp)
    pushl 16(%ebp)
    pushl 12(%ebp)
    call *8(%ebp)
    movl %ebp, %esp
    popl %ebp
    ret
)");
#endif

static LONG CallStringValue(FARPROC function, const char* section, const char* key, char* buffer,
                            int size, BYTE flag) {
#if defined(__i386__)
    return sattuner_call_string_value(function, section, key, buffer, size, flag);
#else
    return reinterpret_cast<StringValueFunction>(reinterpret_cast<void*>(function))(
        section, key, buffer, size, flag);
#endif
}

void QueryAppDataSubfolder(const char* section, const char* key, char* buffer, int size,
                           BYTE flag) {
    char hostFolder[MAX_PATH] = {};
    if (!GetHostFolder(hostFolder, MAX_PATH)) return;
    QueryAppDataSubfolderOf(hostFolder, section, key, buffer, size, flag);
}

void QueryAppDataSubfolderOf(const char* hostFolder, const char* section, const char* key,
                             char* buffer, int size, BYTE flag) {
    if (!hostFolder || hostFolder[0] == '\0' || !section || !key || !buffer || size <= 0) return;
    char libraryPath[MAX_PATH] = {};
    lstrcpynA(libraryPath, hostFolder, MAX_PATH);
    // Only the host's own folder is looked in, never the search path.
    if (!PathAppendA(libraryPath, kVersionLibrary)) return;
    if (!PathFileExistsA(libraryPath)) return;
    HMODULE library = LoadLibraryA(libraryPath);
    if (!library) return;
    if (FARPROC function = GetProcAddress(library, kVersionFunction)) {
        CallStringValue(function, section, key, buffer, size, flag);
        buffer[size - 1] = '\0';  // the library's answer need not be terminated
    }
    FreeLibrary(library);
}

BOOL CreateFolderPath(const char* path) {
    if (!path) return FALSE;
    char folder[MAX_PATH] = {};
    lstrcpynA(folder, path, MAX_PATH);
    if (PathFileExistsA(folder)) return TRUE;

    if (LastPositionOf(folder, '\\') < LastPositionOf(folder, '.')) PathRemoveFileSpecA(folder);
    if (!PathAddBackslashA(folder)) return FALSE;

    size_t start = 0;
    if (PathIsUNCA(folder)) {
        char root[MAX_PATH] = {};
        lstrcpynA(root, folder, MAX_PATH);
        PathStripToRootA(root);
        // Past the backslash after the share name: the share itself is never
        // made, not even when it can't be found.
        start = strlen(root);
        if (folder[start] == '\\') ++start;
    } else {
        while (folder[start] != '\0' && folder[start] != '\\') start = NextCharacter(folder, start);
    }

    for (size_t at = start; folder[at] != '\0'; at = NextCharacter(folder, at)) {
        if (folder[at] != '\\') continue;
        const char saved = folder[at + 1];
        folder[at + 1] = '\0';
        const bool created =
            PathFileExistsA(folder) || CreateDirectoryA(folder, nullptr) || MadeByAnother(folder);
        folder[at + 1] = saved;
        if (!created) break;
    }
    return PathFileExistsA(folder);
}

BOOL ResolveDataPath(char* out, int size, const char* subPath) {
    if (!out) return FALSE;
    char hostFolder[MAX_PATH] = {};
    GetHostFolder(hostFolder, MAX_PATH);
    return DataPathOfHost(hostFolder, true, out, size, subPath);
}

BOOL DataPathOfHost(const char* hostFolder, bool createFolders, char* out, int size,
                    const char* subPath) {
    if (!out || !hostFolder) return FALSE;
    char path[MAX_PATH] = {};
    BOOL result = SHGetSpecialFolderPathA(
        nullptr, path, createFolders ? kCommonAppData | kFlagCreate : kCommonAppData,
        createFolders);
    if (!result || !PathFileExistsA(path)) {
        memset(path, 0, sizeof path);
        lstrcpynA(path, hostFolder, MAX_PATH);
        result = path[0] != '\0';
    }

    char subfolder[MAX_PATH] = {};
    QueryAppDataSubfolderOf(hostFolder, "VersionInfo", "AppDataPath", subfolder, MAX_PATH, 0xFF);

    bool built = path[0] != '\0';
    if (built && subfolder[0] != '\0') built = PathAppendA(path, subfolder) != FALSE;
    if (built && subPath) built = PathAppendA(path, subPath) != FALSE;
    if (!built) {
        // No base, or too long to hold: an empty path, never a wrong one.
        path[0] = '\0';
        result = FALSE;
    } else if (createFolders && !PathFileExistsA(path)) {
        result = CreateFolderPath(path);
    }

    const size_t needed = strlen(path) + 1;
    if (size <= 0) return FALSE;
    if (needed > static_cast<size_t>(size)) {
        path[0] = '\0';
        result = FALSE;
    }
    memset(out, 0, static_cast<size_t>(size));
    memcpy(out, path, strlen(path) + 1);
    return result;
}

}  // namespace sattuner
