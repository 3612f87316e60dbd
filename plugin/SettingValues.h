// The forms in which users write the values of "SatTunerPlugin.ini", read
// as they mean them: "52.37N", "52,37 N", "52.37°N", "-4.9", "1.8 ; deg/s",
// "Usals=no". Each reader answers the value, or why it is not one and, where
// it can tell, the form it would read.
#pragma once

#include <windows.h>

#include <string>

namespace sattuner {

// Why a value could not be read, and what to write instead ("" when nothing
// better can be said).
struct ValueProblem {
    std::string why;
    std::string write;
};

// The value without a comment that follows it: ';' or '#' at its start, or
// after a space or tab.
std::string WithoutComment(const std::string& value);

// Degrees with an optional sign, fraction (point or comma) and degree sign
// (the ANSI code page's or UTF-8's), then optionally one of the hemisphere
// letters positive/negative, in either case, with or without a space before
// it; a letter takes no sign. most: the largest value either way. The
// letters are '\0' for a plain number.
bool ReadDegrees(const std::string& text, char positive, char negative, double most, double& value,
                 ValueProblem& problem);

// A satellite's orbital position, degrees east positive: ReadDegrees' forms
// with E and W, and east up to 360, which beyond 180E is the western equal
// (359.2E is 0.8W).
bool ReadOrbitalPosition(const std::string& text, double& longitude, ValueProblem& problem);

// A plain number (point or comma for the fraction) within [least, most].
bool ReadNumber(const std::string& text, double least, double most, double& value,
                ValueProblem& problem);

// A whole decimal number from 0 to most.
bool ReadWhole(const std::string& text, ULONG most, ULONG& value, ValueProblem& problem);

// yes/no, on/off, true/false, 1/0, in any case.
bool ReadSwitch(const std::string& text, bool& value, ValueProblem& problem);

// The shortest text of a number ("52.37", "0.8", "45").
std::string NumberText(double value);

}  // namespace sattuner
