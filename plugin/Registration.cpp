// Registration in the host's plug-in list, "Plugins\\plugins.ini".
#include <shlwapi.h>

#include <cstring>

#include "CSatTunerPlugin.h"
#include "ComResult.h"
#include "DataPath.h"
#include "FileWrite.h"
#include "Module.h"
#include "RegistrationEntry.h"
#include "SharedIniFile.h"

namespace sattuner {

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::RegisterPlugin() noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        // One bound for every wait of the registration's reads and writes.
        const WaitDeadline deadline;
        return WritePluginEntry(kRegistrationSection, kRegistrationNetworkType, moduleHandle);
    });
}

// The file is the host's, and the host and other plug-ins write it in place
// through the profile functions: so do we, key by key, and only a key that
// does not hold its value yet.
HRESULT CSatTunerPlugin::WritePluginEntry(const char* section, const char* networkType,
                                          HMODULE module) {
    char modulePath[MAX_PATH] = {};
    char registrationPath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, modulePath, MAX_PATH);
    if (length == 0) return LastError();
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
    ResolveDataPath(registrationPath, MAX_PATH, kRegistrationFile);
    // Without a data folder there is no file to write: a bare name would
    // send the entry into the Windows folder.
    if (registrationPath[0] == '\0') return HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
    // An earlier version wrote a copy beside the file and may have left
    // one; removing it is a courtesy, never a reason to fail.
    RemoveLeftoverCopy(registrationPath);
    // What the platform keeps of an earlier read may predate another
    // program's write.
    ForgetCachedIni(registrationPath);
    const IniValue entry[] = {{"Driver", PathFindFileNameA(modulePath)},
                              {"NetworkType", networkType}};
    // Longer than any value of ours, so that a longer one never looks equal when cut.
    char current[2][2 * MAX_PATH] = {};
    ULONGLONG growth = 0;
    for (size_t i = 0; i < 2; ++i) {
        RETURN_IF_FAILED(
            ReadIniValue(registrationPath, section, entry[i].key, current[i], sizeof current[i]));
        if (strcmp(current[i], entry[i].value) != 0) {
            growth += strlen(section) + strlen(entry[i].key) + strlen(entry[i].value) + 8;
        }
    }
    if (growth == 0) return S_OK;
    // The profile writer rewrites the whole file where it stands: on a full
    // volume it would cut the host's file short, so nothing is written
    // without room for it all.
    RETURN_IF_FAILED(CheckRoomFor(registrationPath, StampOf(registrationPath).size + growth));
    for (size_t i = 0; i < 2; ++i) {
        if (strcmp(current[i], entry[i].value) == 0) continue;
        RETURN_IF_FAILED(
            WriteIniValueInPlace(registrationPath, section, entry[i].key, entry[i].value));
    }
    // A write the platform said it made, read back as the host will read it.
    ForgetCachedIni(registrationPath);
    for (const IniValue& value : entry) {
        char written[2 * MAX_PATH] = {};
        RETURN_IF_FAILED(
            ReadIniValue(registrationPath, section, value.key, written, sizeof written));
        if (strcmp(written, value.value) != 0) return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    }
    return S_OK;
}

}  // namespace sattuner
