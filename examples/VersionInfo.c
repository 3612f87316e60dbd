/* VersionInfo.c - a host's data-folder library to start from. Built as
 * VersionInfo.dll and put into the folder of the host's .exe, it names the
 * sub-folder of the common application data folder (C:\ProgramData) where
 * the plug-in keeps MotorPosition.ini and Plugins\plugins.ini for this host.
 * Without it they go straight into C:\ProgramData.
 *
 * The plug-in looks the function up by the plain name "VI_GetStringValue":
 * VersionInfo.def exports it so, whatever the compiler would decorate. It
 * calls VI_GetStringValue("VersionInfo", "AppDataPath", buffer, 260, 0xFF)
 * with all 260 bytes of buffer zero, each time it resolves the data folder,
 * and loads and frees the library around the call. It reads the text left
 * in buffer and not the result. docs/HOST.md, "The data-folder library", has
 * the whole contract. */
#include <windows.h>

#include <string.h>

/* This host's sub-folder, relative to the common folder; "MyHost\\Data"
 * would do as well. */
#define HOST_DATA_FOLDER "SatTunerSamples"

/* The convention of the header's VI_GetStringValueFn. */
LONG __cdecl VI_GetStringValue(const char* section, const char* key, char* buffer, int size,
                               BYTE flag) {
    (void)flag;
    if (!buffer || size <= 0) return -1;
    buffer[0] = '\0';
    if (!section || !key || strcmp(section, "VersionInfo") != 0 ||
        strcmp(key, "AppDataPath") != 0) {
        return -1;
    }
    if (size < (int)sizeof HOST_DATA_FOLDER) return -1;
    memcpy(buffer, HOST_DATA_FOLDER, sizeof HOST_DATA_FOLDER);
    return 0;
}
