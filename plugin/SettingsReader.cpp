#include "SettingsReader.h"

#include <algorithm>
#include <cmath>

#include "ProfileText.h"
#include "SettingValues.h"

namespace sattuner {

namespace {

constexpr ULONG kMostRepeats = 3;
constexpr ULONG kLongestPauseMs = 500;
constexpr LONG kHighestPosition = 255;  // the positioner's byte

using Verdict = SettingLine::Verdict;

void Use(SettingLine& line, std::string meaning) {
    line.verdict = Verdict::Used;
    line.meaning = std::move(meaning);
}

void Ignore(SettingLine& line, const std::string& missed, const ValueProblem& problem) {
    line.verdict = Verdict::Ignored;
    line.meaning = problem.why.empty() ? missed : missed + ": " + problem.why;
    line.write = problem.write;
}

std::string Hemisphere(double value, char positive, char negative) {
    return NumberText(std::fabs(value)) + " " + (value < 0 ? negative : positive);
}

// The settings being read, and which half of the site they have so far:
// the site takes effect only whole.
struct Reading {
    DiseqcSettings settings;
    bool hasLatitude = false;
    bool hasLongitude = false;
};

// One key of a section: reads the line's value into the reading.settings.
struct KeyReader {
    const char* key;
    void (*read)(const std::string& value, Reading& reading, SettingLine& line);
};

void ReadRepeats(const std::string& value, ULONG& field, const char* what, SettingLine& line) {
    ValueProblem problem;
    ULONG read = 0;
    if (!ReadWhole(value, kMostRepeats, read, problem)) {
        problem.write = "write a whole number from 0 to 3";
        Ignore(line, std::string("no repeats of the ") + what, problem);
        return;
    }
    field = read;
    Use(line, read == 0 ? std::string("no repeats of the ") + what
                        : std::to_string(read) + (read == 1 ? " repeat" : " repeats") +
                              " of each " + what);
}

const KeyReader kDiseqcKeys[] = {
    {"SwitchRepeats",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadRepeats(value, reading.settings.switchRepeats, "switch message", line);
     }},
    {"GotoRepeats",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadRepeats(value, reading.settings.gotoRepeats, "goto", line);
     }},
    {"PauseMs",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ValueProblem problem;
         ULONG read = 0;
         if (!ReadWhole(value, kLongestPauseMs, read, problem)) {
             problem.write = "write milliseconds from 0 to 500";
             Ignore(line, "no pause", problem);
             return;
         }
         reading.settings.pauseMs = read;
         Use(line, "pause " + std::to_string(read) + " ms");
     }},
};

// A site coordinate: it takes effect only with the other one.
void ReadSite(const std::string& value, char positive, char negative, double most, const char* what,
              double& field, bool& known, SettingLine& line) {
    ValueProblem problem;
    double read = 0;
    if (!ReadDegrees(value, positive, negative, most, read, problem)) {
        if (problem.write.empty()) {
            problem.write = std::string("write it as ") + (most > 90 ? "4.9W or -4.9" : "52.37N");
        }
        Ignore(line, std::string("no ") + what, problem);
        return;
    }
    field = read;
    known = true;
    Use(line, std::string(what) + " " + Hemisphere(read, positive, negative));
}

// A number within [least, most]: used as before + the number + after.
void ReadBounded(const std::string& value, double least, double most, double& field,
                 const char* write, const char* missed, const char* before, const char* after,
                 SettingLine& line) {
    ValueProblem problem;
    double read = 0;
    if (!ReadNumber(value, least, most, read, problem)) {
        if (problem.write.empty()) problem.write = write;
        Ignore(line, missed, problem);
        return;
    }
    field = read;
    Use(line, before + NumberText(read) + after);
}

// yes or no: on and off say what each means, missed what stays when the
// value is neither.
void ReadYesNo(const std::string& value, bool& field, const char* on, const char* off,
               const char* missed, SettingLine& line) {
    ValueProblem problem;
    bool read = false;
    if (!ReadSwitch(value, read, problem)) {
        Ignore(line, missed, problem);
        return;
    }
    field = read;
    Use(line, read ? on : off);
}

const KeyReader kMotorKeys[] = {
    {"Latitude",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadSite(value, 'N', 'S', 90, "latitude", reading.settings.motor.latitude,
                  reading.hasLatitude, line);
     }},
    {"Longitude",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadSite(value, 'E', 'W', 180, "longitude", reading.settings.motor.longitude,
                  reading.hasLongitude, line);
     }},
    {"DegreesPerSecond",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadBounded(value, 0.5, 10, reading.settings.motor.degreesPerSecond,
                     "write degrees per second from 0.5 to 10",
                     "no speed, so a tune does not wait for the dish", "the dish turns ",
                     " degrees a second", line);
     }},
    {"MostWaitSeconds",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadBounded(value, 1, 120, reading.settings.motor.mostWaitSeconds,
                     "write seconds from 1 to 120", "the longest wait stays 45 s",
                     "a wait lasts at most ", " s", line);
     }},
    {"Usals",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadYesNo(value, reading.settings.motor.usals, "gotos go out as angles",
                   "gotos go out as stored positions", "USALS stays on", line);
     }},
    {"Reverse",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadYesNo(value, reading.settings.motor.reverse,
                   "the motor is mounted the other way round", "the motor turns the usual way",
                   "the motor turns the usual way", line);
     }},
};

const KeyReader kSwitchKeys[] = {
    {"Uncommitted",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadYesNo(value, reading.settings.switches.uncommitted,
                   "an uncommitted switch stands in the cable", "no uncommitted switch",
                   "no uncommitted switch", line);
     }},
    {"Committed",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadYesNo(value, reading.settings.switches.committed,
                   "a committed switch stands in the cable", "no committed switch",
                   "a committed switch stays in the cable", line);
     }},
    {"Order",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         if (SameProfileName(value, "UncommittedFirst") ||
             SameProfileName(value, "CommittedFirst")) {
             reading.settings.switches.uncommittedFirst =
                 SameProfileName(value, "UncommittedFirst");
             Use(line, reading.settings.switches.uncommittedFirst
                           ? "the uncommitted switch sits nearer the card"
                           : "the committed switch sits nearer the card");
             return;
         }
         ValueProblem problem;
         problem.why = value.empty() ? "empty" : "\"" + value + "\" names no order";
         problem.write = "write UncommittedFirst or CommittedFirst";
         Ignore(line, "the order stays UncommittedFirst", problem);
     }},
};

const KeyReader kTraceKeys[] = {
    {"File",
     [](const std::string& value, Reading& reading, SettingLine& line) {
         ReadYesNo(value, reading.settings.trace, "the plug-in writes SatTunerPlugin.log",
                   "no trace", "no trace", line);
     }},
};

struct SectionReader {
    const char* name;
    const KeyReader* keys;
    size_t count;
};

template <size_t N>
constexpr SectionReader Section(const char* name, const KeyReader (&keys)[N]) {
    return {name, keys, N};
}

const SectionReader kSections[] =
    {
        Section("DiSEqC", kDiseqcKeys), Section("Motor", kMotorKeys),
        Section("Switch", kSwitchKeys), Section("Trace", kTraceKeys),
        {"Satellites", nullptr, 0},  // its keys are motor position numbers
};

// The number of edits that turn one name into the other, for a typo's hint.
size_t Distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = SameProfileName(a.substr(i - 1, 1), b.substr(j - 1, 1));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A whole position number from 1 to 255 written as plain digits.
LONG PositionNumber(const std::string& key) {
    LONG number = 0;
    if (key.empty()) return 0;
    for (const char c : key) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
        if (number > kHighestPosition) return 0;
    }
    return number;
}

void ReadSatellite(const ProfileLine& entry, const std::string& value, Reading& reading,
                   SettingLine& line) {
    const LONG number = PositionNumber(entry.key);
    if (number == 0) {
        Ignore(line, "\"" + entry.key + "\" is not a motor position",
               {"", "write the motor position's number, 1 to 255, before the '='"});
        return;
    }
    ValueProblem problem;
    double longitude = 0;
    if (!ReadOrbitalPosition(value, longitude, problem)) {
        Ignore(line, "no satellite for position " + std::to_string(number), problem);
        return;
    }
    if (!reading.settings.motor.satellites.Add({number, longitude})) {
        Ignore(line, "position " + std::to_string(number) + " is named above: that line counts",
               {});
        return;
    }
    Use(line,
        "position " + std::to_string(number) + ": satellite at " + Hemisphere(longitude, 'E', 'W'));
}

const SectionReader* SectionNamed(const std::string& name) {
    for (const SectionReader& section : kSections) {
        if (SameProfileName(name, section.name)) return &section;
    }
    return nullptr;
}

void ReadEntry(const ProfileLine& entry, Reading& reading, SettingLine& line) {
    const SectionReader* section = SectionNamed(entry.section);
    if (!section) {
        Ignore(line,
               entry.section.empty()
                   ? "before any section"
                   : "in [" + entry.section + "], which the plug-in does not read",
               {});
        return;
    }
    if (!entry.read) {
        Ignore(line, "set above in [" + std::string(section->name) + "]: the first line counts",
               {});
        return;
    }
    if (!entry.hasEquals) {
        Ignore(line, "no '='", {"", "write " + entry.key + "=value"});
        return;
    }
    const std::string value = WithoutComment(entry.value);
    if (!section->keys) {
        ReadSatellite(entry, value, reading, line);
        return;
    }
    const KeyReader* nearest = nullptr;
    size_t nearestDistance = 3;
    for (size_t i = 0; i < section->count; ++i) {
        const KeyReader& key = section->keys[i];
        if (SameProfileName(entry.key, key.key)) {
            key.read(value, reading, line);
            return;
        }
        const size_t distance = Distance(entry.key, key.key);
        if (distance < nearestDistance) {
            nearest = &key;
            nearestDistance = distance;
        }
    }
    ValueProblem problem;
    if (nearest) problem.write = "did you mean " + std::string(nearest->key) + "?";
    Ignore(line, "\"" + entry.key + "\" is not a key of [" + section->name + "]", problem);
}

}  // namespace

ReadSettings ParseSettings(const std::string& bytes) {
    ReadSettings result;
    Reading reading;
    for (const ProfileLine& entry : SplitProfile(bytes)) {
        SettingLine line;
        line.number = entry.number;
        line.text = entry.text;
        switch (entry.kind) {
            case ProfileLine::Kind::Blank:
            case ProfileLine::Kind::Comment:
                break;
            case ProfileLine::Kind::Section:
                if (!SectionNamed(entry.section)) {
                    Ignore(line, "the plug-in reads no section [" + entry.section + "]", {});
                } else if (!entry.read) {
                    Ignore(line, "a second [" + entry.section + "]: only the first is read", {});
                }
                break;
            case ProfileLine::Kind::Entry:
                ReadEntry(entry, reading, line);
                break;
        }
        result.lines.push_back(std::move(line));
    }
    result.settings = reading.settings;
    MotorSettings& motor = result.settings.motor;
    motor.hasSite = reading.hasLatitude && reading.hasLongitude;
    if (!motor.hasSite) {
        motor.latitude = 0;
        motor.longitude = 0;
    }
    return result;
}

}  // namespace sattuner
