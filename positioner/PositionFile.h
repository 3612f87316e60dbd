// "MotorPosition.ini" read in one go: one read of its section, taken apart
// into the very records that reading its keys one by one gives.
#pragma once

#include <windows.h>

#include <vector>

#include "DiseqcControlBase.h"

namespace sattuner {

// A damaged count must not stall the host: more entries than this are
// never read, and a file that counts more is never written to.
inline constexpr LONG kMostEntriesRead = 10000;

struct PositionFileContents {
    LONG count = 0;                      // key "0" as an integer, as the file holds it
    std::vector<MotorPosition> records;  // keys 1 to the count, at most kMostEntriesRead
};

// Splits one "name,number" entry of the file into a record.
void ParsePositionEntry(const char* value, MotorPosition& record);

// The section "Position" of the file at path, read anew. S_OK with nothing
// in it when there is no such file, an empty one or one without the
// section; a failure code when the file is there but can't be read, also
// once another program has held it open against reading for the bounded
// wait.
HRESULT ReadPositionFile(const char* path, PositionFileContents& contents);

// The same for the section's text as GetPrivateProfileSectionA gives it:
// "key=value" strings, each ending in a NUL, length characters in all.
void ParsePositionSection(const char* text, size_t length, PositionFileContents& contents);

}  // namespace sattuner
