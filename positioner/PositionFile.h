// "MotorPosition.ini" read in one go: one read of its section, taken apart
// into the very records that reading its keys one by one gives.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "DiseqcControlBase.h"

namespace sattuner {

// A damaged count must not stall the host: more entries than this are
// never read, and a file that counts more is never written to.
inline constexpr LONG kMostEntriesRead = 10000;

struct PositionFileContents {
    LONG count = 0;                      // key "0" as an integer, as the file holds it
    std::vector<MotorPosition> records;  // keys 1 to the count, at most kMostEntriesRead
    bool countIsWhole = true;            // key "0" absent, empty or decimal digits only
    bool cut = false;                    // the section was larger than is read
};

// What a store changes in the file: the count and one entry, each a
// "key=value" line of the section "Position".
struct PositionEdit {
    const char* countText;
    const char* key;
    const char* value;  // in the code page in use
    bool newKey;        // the key must not hold a line yet
};

// The numbers that the entry lines of the file's bytes name, each read from
// the bytes after the first comma as StrToIntA reads it. Another code page
// may read a line otherwise (a lead byte that swallows its comma), but the
// positioner holds a position under each of these numbers all the same.
std::vector<LONG> NumbersInEntryLines(const std::string& bytes);

// The file's bytes (empty for no file) with only the lines of the count and
// of the entry replaced or added, every other byte as it was: a store never
// re-encodes what another code page wrote. Added lines end as the file's
// lines end. HRESULT_FROM_WIN32(ERROR_INVALID_DATA) for a file that can't be
// rewritten so (UTF-16, with or without a byte-order mark; UTF-8 with its
// mark, which Windows and Wine read apart) and for a new key that already
// holds a line.
HRESULT EditPositionFile(const std::string& old, const PositionEdit& edit, std::string& edited);

// One line of the file's first section "Position" that holds a key: a
// "key=value" line, or a bare key, which hides later lines of its name all
// the same. Offsets into the file's bytes, as a store's edit finds them.
struct PositionKeyLine {
    size_t start;     // the line's first byte
    size_t keyStart;  // the key, without the blanks around it
    size_t keyEnd;
    size_t contentEnd;  // before the line end
    size_t end;         // after the line end
    LONG number;        // the entry number the key names as a store writes it, or -1
};

// The key lines of the first section "Position" of the file's bytes, in the
// file's order; none without such a section.
std::vector<PositionKeyLine> PositionKeyLines(const std::string& bytes);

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
