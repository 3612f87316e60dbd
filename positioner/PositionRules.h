// What a store of a named position accepts: a name that the file gives back
// as it was written, a number the positioner can store a position under,
// and a file that a rewrite can't damage. The plug-in's store and the other
// edits of the file (PositionEdits.h) go by the same rules.
#pragma once

#include <windows.h>

#include "PositionFile.h"

namespace sattuner {

// Whether two names are one position's: A to Z regardless of case, every
// byte of a multi-byte character of the code page in use exactly.
bool SamePositionName(const char* a, const char* b);

// A number the positioner can store a position under: 0 is no slot.
bool IsStorableSlot(LONG number);

// Whether the file gives the name back byte for byte, in an entry of its
// own, through the profile functions of the code page in use.
bool IsStorableName(const char* name);

// Why a store would leave the file as read alone, before any entry is
// chosen: HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) for keys beyond what is
// read, HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a count the plug-in
// never wrote; S_OK otherwise.
HRESULT CheckStoreInto(const PositionFileContents& contents);

}  // namespace sattuner
