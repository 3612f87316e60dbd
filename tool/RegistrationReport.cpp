/*
 * Tells from two values of one section whether the plug-in is registered: Driver must not be empty
 * and NetworkType must match exactly. Only both together give kExitDone. A missing file, an empty
 * Driver or another NetworkType gives kExitIgnored, and a failed read kExitFileError.
 */
#include "RegistrationReport.h"

#include <windows.h>

#include <cstring>

#include "ErrorText.h"
#include "ExitCodes.h"
#include "RegistrationEntry.h"
#include "SharedIniFile.h"
#include "ToolOutput.h"

namespace sattuner::tool {

int ReportRegistration(const DataFolder& folder) {
    const std::string path = FileIn(folder, kRegistrationFile);
    const std::string title = std::string(kRegistrationFile) + ": ";
    const std::string section = std::string("[") + kRegistrationSection + "]";
    if (!StampOf(path.c_str()).exists) {
        Say(title + "none: the host has not registered the plug-in here");
        return kExitIgnored;
    }
    const WaitDeadline deadline;
    // Has to come before the two reads, so that they get the file's present content.
    ForgetCachedIni(path.c_str());
    char driver[2 * MAX_PATH] = {};
    char networkType[2 * MAX_PATH] = {};
    HRESULT hr = ReadIniValue(path.c_str(), kRegistrationSection, "Driver", driver, sizeof driver);
    // Runs only after the first read succeeded, so hr keeps the first failure.
    if (SUCCEEDED(hr)) {
        hr = ReadIniValue(path.c_str(), kRegistrationSection, "NetworkType", networkType,
                          sizeof networkType);
    }
    if (FAILED(hr)) {
        Say(title + "can't be read: " + ErrorText(hr));
        return kExitFileError;
    }
    if (driver[0] == '\0') {
        Say(title + "the plug-in is not registered: no Driver in " + section);
        return kExitIgnored;
    }
    const std::string entry = std::string("Driver=") + driver + ", NetworkType=" + networkType;
    // The comparison minds upper and lower case. Driver is shown but not compared with anything.
    if (strcmp(networkType, kRegistrationNetworkType) != 0) {
        Say(title + "registered in part, for " + driver + ": " + entry +
            "; a registration writes NetworkType=" + kRegistrationNetworkType);
        return kExitIgnored;
    }
    Say(title + "registered, for " + driver + ": " + entry);
    return kExitDone;
}

}  // namespace sattuner::tool
