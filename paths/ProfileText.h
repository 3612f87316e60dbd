// An INI file's bytes taken apart line by line as the platform's profile
// functions read them: a line that starts with '[' names a section up to its
// ']', a line with '=' is a key and its value (both trimmed of spaces and
// tabs, the value of one pair of enclosing quotes), a line that starts with
// ';' is a comment. Section and key names compare without regard to case;
// only the first section of a name is read, and in it the first line of a
// key. Reading the bytes once and taking them apart here means a look at the
// file takes all of it or none.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sattuner {

struct ProfileLine {
    enum class Kind {
        Blank,
        Comment,  // starts with ';' (or '#', which no key name begins with)
        Section,  // "[name]"
        Entry,    // "key=value", or a bare "key" without '='
    };
    size_t number = 0;  // from 1
    Kind kind = Kind::Blank;
    std::string text;     // the line as written, without its line end
    std::string section;  // the section the line stands in ("" before the first)
    std::string key;      // Entry: the key's name
    std::string value;    // Entry: the value as the platform gives it
    bool hasEquals = false;
    // Entry: the platform reads this line for its key (the first of its name
    // in the first section of its name). Section: the first of its name.
    bool read = false;
};

// The lines of bytes. A UTF-16 file (with its mark) is taken as UTF-8, as
// is a UTF-8 mark's file after the mark; any other file is the ANSI code
// page's bytes as they stand. Lines end at CR LF, LF or CR.
std::vector<ProfileLine> SplitProfile(const std::string& bytes);

// The encoding the bytes start with, for a user who asks.
enum class ProfileEncoding { Ansi, Utf8Mark, Utf16 };
ProfileEncoding EncodingOf(const std::string& bytes);

// Whether two names are the same to the profile functions (ASCII case).
bool SameProfileName(const std::string& a, const std::string& b);

}  // namespace sattuner
