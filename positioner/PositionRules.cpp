#include "PositionRules.h"

#include <cstring>

#include "AnsiText.h"
#include "DiseqcControlBase.h"

namespace sattuner {

namespace {

// The profile functions drop these from the front of a value, so a name that
// starts with one would come back shorter from the file.
bool StartsWithDroppedBlank(const char* name) {
    return name[0] != '\0' && strchr(" \t\v\f\x1A", name[0]) != nullptr;
}

}  // namespace

bool SamePositionName(const char* a, const char* b) {
    return SameNameIgnoringAsciiCase(a, b, GetACP());
}

bool IsStorableSlot(LONG number) { return number >= 1 && number <= 255; }

bool IsStorableName(const char* name) {
    // A line break would split the entry's line and damage the file.
    if (strpbrk(name, "\r\n")) return false;
    if (StartsWithDroppedBlank(name)) return false;
    // The name ends at its first comma when the file is read back.
    if (strchr(name, ',')) return false;
    if (strlen(name) >= kPositionNameSize) return false;
    // The profile functions pass the name through wide characters: it must
    // come back byte for byte, so that the file holds these bytes.
    return SurvivesWideRoundTrip(name, GetACP());
}

HRESULT CheckStoreInto(const PositionFileContents& contents) {
    // Keys beyond what is read were never seen: writing could overwrite them.
    if (contents.count > kMostEntriesRead || contents.cut) {
        return HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE);
    }
    // A count the plug-in never wrote can't say which keys are free.
    if (!contents.countIsWhole) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return S_OK;
}

}  // namespace sattuner
