// Where the plug-in's files live: the machine's common application data
// folder (or the host's own folder), beneath the sub-folder the host's
// "VersionInfo.dll" names.
#pragma once

#include <windows.h>

namespace sattuner {

// Full path of subPath in the data folder, missing folders created. Writes
// an empty string and answers FALSE when no data folder can be had or the
// path would not fit in MAX_PATH.
BOOL ResolveDataPath(char* out, int size, const char* subPath);

// The same for the host whose program lies in hostFolder (with or without a
// trailing backslash), as a companion program finds the data folder of a
// host it is not; with createFolders false, nothing is made.
BOOL DataPathOfHost(const char* hostFolder, bool createFolders, char* out, int size,
                    const char* subPath);

// Creates the folder part of a file path (or the whole path when it names a
// folder), outermost first; TRUE when that folder exists afterwards.
BOOL CreateFolderPath(const char* path);

// The host executable's folder, with a trailing backslash.
BOOL GetHostFolder(char* buffer, DWORD size);

// Asks the host's "VersionInfo.dll", loaded from the host's folder for this
// call only, for one text value; buffer stays as it was when it can't answer.
void QueryAppDataSubfolder(const char* section, const char* key, char* buffer, int size, BYTE flag);

// The same for the "VersionInfo.dll" in hostFolder.
void QueryAppDataSubfolderOf(const char* hostFolder, const char* section, const char* key,
                             char* buffer, int size, BYTE flag);

}  // namespace sattuner
