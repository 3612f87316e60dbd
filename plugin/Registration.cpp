// Registration in the host's plug-in list, "Plugins\\plugins.ini".
#include <shlwapi.h>

#include <cstring>

#include "CSatTunerPlugin.h"
#include "ComResult.h"
#include "DataPath.h"
#include "Module.h"
#include "SharedIniFile.h"

namespace sattuner {

namespace {

constexpr char kPluginSection[] = SATTUNER_FILTER_NAME_A;
constexpr char kNetworkType[] = "DVB_Satellite";
constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::RegisterPlugin() noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        return WritePluginEntry(kPluginSection, kNetworkType, moduleHandle);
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
    for (const IniValue& value : entry) {
        // Longer than any value of ours, so that a longer one never looks equal when cut.
        char current[2 * MAX_PATH] = {};
        RETURN_IF_FAILED(
            ReadIniValue(registrationPath, section, value.key, current, sizeof current));
        if (strcmp(current, value.value) == 0) continue;
        RETURN_IF_FAILED(WriteIniValueInPlace(registrationPath, section, value.key, value.value));
    }
    return S_OK;
}

}  // namespace sattuner
