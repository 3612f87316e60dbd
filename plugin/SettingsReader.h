// "SatTunerPlugin.ini" read from its bytes, line by line, with what the
// plug-in makes of each line: the settings it uses and, for a user who asks,
// why a line is ignored and the form it would read.
#pragma once

#include <string>
#include <vector>

#include "DiseqcSettings.h"

namespace sattuner {

struct SettingLine {
    enum class Verdict {
        Neutral,  // blank, a comment, the header of a section the plug-in reads
        Used,     // a setting the plug-in takes
        Ignored,  // a line the plug-in does not take
    };
    size_t number = 0;  // from 1
    std::string text;   // as written
    Verdict verdict = Verdict::Neutral;
    // Used: what the plug-in takes ("latitude 52.37 N"). Ignored: what is
    // missed, and why ("no latitude: \"North\" after the number").
    std::string meaning;
    std::string write;  // Ignored: the form that would be read ("write 52.37N"), or ""
};

struct ReadSettings {
    DiseqcSettings settings;
    std::vector<SettingLine> lines;
};

// The settings that bytes, a whole settings file, give.
ReadSettings ParseSettings(const std::string& bytes);

}  // namespace sattuner
