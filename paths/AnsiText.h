// Narrow text in the ANSI code page in use: where its characters begin and
// end, so that a cut never leaves half a character and a comparison never
// case-folds a byte inside one. Single-byte, double-byte and UTF-8 code
// pages alike; the code page is given, so each answer is testable for any.
#pragma once

#include <windows.h>

#include <cstddef>

namespace sattuner {

// Bytes of the character that begins at text (1 for the terminator, for a
// byte that starts no valid character, and in a single-byte code page).
size_t CharacterLength(const char* text, UINT codePage);

// The longest prefix of text (length bytes) of at most limit bytes that ends
// on a character boundary; a character that the text itself cuts short at
// its end is left out too.
size_t CutAtCharacterBoundary(const char* text, size_t length, size_t limit, UINT codePage);

// Names equal with the letters A to Z matched regardless of case; every other
// byte, and every byte of a multi-byte character, must match exactly.
bool SameNameIgnoringAsciiCase(const char* a, const char* b, UINT codePage);

// Whether text, turned into wide characters and back, comes back byte for
// byte, as the platform's text functions pass it through. Not so for an
// invalid double-byte pair, invalid UTF-8, or a byte the code page leaves
// undefined.
bool SurvivesWideRoundTrip(const char* text, UINT codePage);

}  // namespace sattuner
