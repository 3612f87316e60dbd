// Edits of "MotorPosition.ini" besides the plug-in's store, for the
// companion tool: rename, delete and renumber a named position. Each takes
// the file's lock, reads the file as it is now, refuses what a store refuses
// (names that the file can't give back, numbers outside 1 to 255, files that
// a rewrite could damage) and replaces the file whole, changing only the
// lines it must. A plug-in object sees the change at its next position
// operation, as it sees another host's store. None of them tells the
// positioner anything: the motor keeps what it stored under each number.
#pragma once

#include <windows.h>

#include <string>

#include "PositionFile.h"

namespace sattuner {

// Besides the store's own codes (HRESULT_FROM_WIN32 of ERROR_FILE_TOO_LARGE,
// ERROR_INVALID_DATA, ERROR_DISK_FULL, ...), the edits answer:
//   HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)   no file
//   HRESULT_FROM_WIN32(ERROR_NOT_FOUND)        no position of that name
//   HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS)   the new name or number is another position's
//   E_INVALIDARG                               a name or number that a store refuses
//   HRESULT_FROM_WIN32(ERROR_INVALID_NAME)     renumber: the entry's name, as the file holds
//                                              it, would not come back as written
// S_FALSE when the file already is as asked: nothing is written.

// The first entry named oldName (the one lookups and gotos take) is named
// newName, with its number.
HRESULT RenamePosition(const char* path, const char* oldName, const char* newName);

// The first entry named name goes; the entries after it move up a key each,
// every byte of their values as it was, and the count is one less.
HRESULT DeletePosition(const char* path, const char* name);

// The first entry named name leads to the positioner's number from now on.
HRESULT RenumberPosition(const char* path, const char* name, LONG number);

// Whether a store of a new name would refuse the file as read (its contents
// and its bytes): S_OK, or the code that the store answers.
HRESULT CheckNewStore(const PositionFileContents& contents, const std::string& bytes);

}  // namespace sattuner
