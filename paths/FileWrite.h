// Every write of the plug-in's files goes through here: a whole new file is
// made as a copy beside the old one, each byte of it counted as written,
// flushed and measured, and only then put in place; a volume is asked for
// room before a file is rewritten where it stands. Any shortfall, such as a
// full disk, answers the platform's code and leaves the old file as it was.
#pragma once

#include <windows.h>

#include <string>

#include "SharedIniFile.h"

namespace sattuner {

// S_OK when the file at path may be replaced whole: the copy a cut-short
// write left beside it is removed, and the file is neither a folder nor
// read-only (HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED): nothing to gain by
// waiting, and a replace must not override the user). Needs no write, so a
// caller can refuse before it commits to anything.
HRESULT CheckReplaceable(const char* path);

// Replaces the file at path with bytes, whole: "<path>.new" is filled,
// checked, given a last-write time after that of replaced, the old file's
// attributes, creation time and security as far as the platform lets them
// be read and set, and renamed over the file in one step, so that the file
// is whole at every moment. On failure the file is as it was (absent if it
// was) and no copy is left. The caller holds an IniFileLock on path.
HRESULT WriteWholeFile(const char* path, const std::string& bytes, const FileStamp& replaced);

// S_OK when the volume that holds path has room for a file of bytes bytes;
// HRESULT_FROM_WIN32(ERROR_DISK_FULL) when it has not; S_FALSE when the
// volume can't say.
HRESULT CheckRoomFor(const char* path, ULONGLONG bytes);

// For the tests only: the step-th step of the writes from now on (each
// create, write, flush, size check, time stamp, rename and room query is one
// step, counted from 1) fails with error, as a full or failing disk would
// make it. 0 stops failing. Steps taken since the last call are counted by
// FileWriteStepsTaken.
void FailFileWriteStepForTests(unsigned long step, DWORD error);
unsigned long FileWriteStepsTaken();
// For the tests only: every volume has at most bytes free (~0 for no limit).
void LimitFreeSpaceForTests(ULONGLONG bytes);

}  // namespace sattuner
