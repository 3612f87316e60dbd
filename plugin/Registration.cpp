// Registration in the host's plug-in list, "Plugins\\plugins.ini".
#include <shlwapi.h>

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

// Both keys go into the file in one replace, or neither does.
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
    const char* fileName = PathFindFileNameA(modulePath);
    IniFileLock lock(registrationPath);
    if (FAILED(lock.Result())) return lock.Result();
    return WriteIniValues(registrationPath, section,
                          {{"Driver", fileName}, {"NetworkType", networkType}});
}

}  // namespace sattuner
