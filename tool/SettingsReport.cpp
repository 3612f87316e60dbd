/*
 * Prints each line of the settings file with its verdict, then the behaviour that follows from the
 * values. ReportSettings reads the bytes, ParseSettings makes one result of them, and the Say
 * functions print from that result: the lines, the motor, the repeats, the switches and the trace.
 * If the read fails, an empty text is parsed in its place, so the second half still shows what
 * applies without the file.
 */
#include "SettingsReport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "DishTravel.h"
#include "ErrorText.h"
#include "ExitCodes.h"
#include "MotorAngle.h"
#include "ProfileText.h"
#include "SettingValues.h"
#include "SettingsReader.h"
#include "SharedIniFile.h"
#include "SiteView.h"
#include "SwitchReport.h"
#include "ToolOutput.h"
#include "TraceLog.h"

namespace sattuner::tool {

namespace {

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";

std::string Fixed(double value, int decimals) {
    char text[32];
    // The star takes the decimals from the argument: Fixed(3.14159, 2) gives "3.14".
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* EncodingNote(const std::string& bytes) {
    // There is no default label, so a compiler can warn when a new encoding has no case.
    switch (EncodingOf(bytes)) {
        case ProfileEncoding::Utf16:
            return " (Unicode, UTF-16)";
        case ProfileEncoding::Utf8Mark:
            return " (UTF-8, with its mark)";
        case ProfileEncoding::Ansi:
            break;
    }
    return "";
}

void SayLines(const ReadSettings& read) {
    for (const SettingLine& line : read.lines) {
        // The three verdicts are seven characters wide, which keeps the texts in one column. A
        // line that is neither used nor ignored keeps the blanks and gets no meaning.
        std::string verdict = "       ";
        std::string text = line.text;
        if (line.verdict == SettingLine::Verdict::Used) {
            verdict = "used   ";
            text += ": " + line.meaning;
        } else if (line.verdict == SettingLine::Verdict::Ignored) {
            verdict = "ignored";
            text += ": " + line.meaning;
            if (!line.write.empty()) text += "; " + line.write;
        }
        char number[16];
        snprintf(number, sizeof number, "%4zu ", line.number);
        std::string shown = number;
        shown += verdict;
        shown += " ";
        shown += text;
        while (!shown.empty() && shown.back() == ' ') shown.pop_back();
        Say(shown);
    }
}

// The longest a tune waits for the dish: from the farthest place the dish
// may have been left at, as the plug-in reckons it when nothing tells.
void SayLongestWait(const MotorSettings& motor) {
    if (motor.degreesPerSecond <= 0) {
        Say("  wait: none: without DegreesPerSecond a tune does not wait for the dish");
        return;
    }
    // The two lists run in step: index i is the same satellite in both. An entry without an angle
    // is left out of both.
    std::vector<double> angles;
    std::vector<LONG> numbers;
    for (const SatelliteEntry& entry : motor.satellites) {
        double angle = 0;
        if (PositionAngle(motor, entry.number, angle)) {
            angles.push_back(angle);
            numbers.push_back(entry.number);
        }
    }
    // Also guards numbers.front() below, which needs at least one element.
    if (angles.empty()) {
        Say("  wait: none: no satellite with an angle to turn to");
        return;
    }
    const DishTravel unknown;  // as after a start: nothing tells where the dish is
    double longestTurn = 0;
    LONG longestFor = numbers.front();
    for (size_t i = 0; i < angles.size(); ++i) {
        // Each satellite is tried as the target, with all the angles handed over as the places to
        // come from, and the largest turn is kept. On a tie the earlier satellite stays, and if no
        // turn is above 0 the first one is named.
        const double turn = unknown.LongestTurn(angles[i], angles, DishTravel::NowMs());
        if (turn > longestTurn) {
            longestTurn = turn;
            longestFor = numbers[i];
        }
    }
    // Kept uncut, because the limit is applied only in the text: if 80 s are reckoned and the
    // limit is 60, the line shows 60.0 s, and the test below then adds that it was cut.
    const double seconds = TurnSeconds(longestTurn, motor);
    std::string line = "  longest wait: " + Fixed(std::min(seconds, motor.mostWaitSeconds), 1) +
                       " s, for position " + std::to_string(longestFor) + ": a turn of " +
                       Fixed(longestTurn, 2) + " degrees at " + NumberText(motor.degreesPerSecond) +
                       " degrees a second and " + NumberText(kSettleSeconds) + " s to settle";
    if (seconds > motor.mostWaitSeconds) {
        line += ", cut to MostWaitSeconds " + NumberText(motor.mostWaitSeconds);
    } else {
        line += " (at most " + NumberText(motor.mostWaitSeconds) + " s)";
    }
    Say(line);
}

void SayMotor(const MotorSettings& motor) {
    if (!motor.hasSite) {
        Say("  site: none (Latitude and Longitude must both be usable): gotos go out as stored "
            "positions, and a tune does not wait for the dish");
    } else {
        Say("  site: " + Degrees(motor.latitude, 'N', 'S', -1) + ", " +
            Degrees(motor.longitude, 'E', 'W', -1));
    }
    // The satellites are listed without a site too, so the user sees that their entries were read.
    for (const SatelliteEntry& entry : motor.satellites) {
        std::string line = "  position " + std::to_string(entry.number) + ": satellite " +
                           Degrees(entry.longitude, 'E', 'W', -1) + ": ";
        if (!motor.hasSite) {
            line += "no angle without a site";
        } else {
            // Needs a site, hence the test before it. The angle and the bytes are printed only for
            // a satellite above the horizon.
            const SatelliteView view = ViewOf(motor, entry.number);
            if (view.aboveHorizon) {
                line += "motor angle " + Degrees(view.motorAngle, 'W', 'E', 2) + ", goto " +
                        view.gotoBytes + ", elevation " + Fixed(view.elevation, 1) + " degrees";
            } else {
                line += "below the horizon: a goto of it is refused, nothing is sent";
            }
        }
        Say(line);
    }
    // Without a site or satellites there are no angles to send, so the way of the gotos is left
    // out.
    if (motor.hasSite && !motor.satellites.empty()) {
        Say(motor.usals ? "  gotos of these positions: as their angles; of any other: as stored"
                        : "  gotos: as stored positions (Usals is off); the angles time the "
                          "waits only");
    }
    SayLongestWait(motor);
}

std::string Times(ULONG repeats) {
    // repeats counts the extra sends only: 0 gives "once", 1 gives "2 times: once, then 1 repeat
    // framed E1", and 3 gives "4 times".
    if (repeats == 0) return "once";
    return std::to_string(repeats + 1) + " times: once, then " + std::to_string(repeats) +
           (repeats == 1 ? " repeat" : " repeats") + " framed E1";
}

void SayRepeats(const DiseqcSettings& settings) {
    Say("  switch message: " + Times(settings.switchRepeats));
    Say("  goto of a motor position: " + Times(settings.gotoRepeats));
    // One pause value serves both kinds of message, so it is told once, after them.
    if (settings.pauseMs == 0) {
        Say("  pauses: none");
    } else {
        Say("  pauses: " + std::to_string(settings.pauseMs) +
            " ms before each repeat, and before a channel change's goto that follows its "
            "switch message");
    }
}

void SayTrace(const DataFolder& folder, bool trace) {
    if (!trace) {
        Say("  trace: off");
        return;
    }
    const std::string log = FileIn(folder, kTraceLogFile);
    std::string line = "  trace: on: the plug-in writes " + log;
    // Tests whether there is a count, not its size: a count of 0 would still be printed.
    if (const auto dropped = DroppedTraceLines(log)) {
        line += "; " + std::to_string(*dropped) + " trace lines dropped";
    }
    Say(line);
}

}  // namespace

int ReportSettings(const DataFolder& folder) {
    const std::string path = FileIn(folder, kSettingsFile);
    int exitCode = kExitDone;
    std::string bytes;
    const WaitDeadline deadline;
    const HRESULT read = ReadFileBytes(path.c_str(), bytes);
    // A failed read does not end this report. The exit code becomes 3, and Worse can't lower it
    // later.
    if (FAILED(read)) {
        Say(std::string(kSettingsFile) + ": can't be read: " + ErrorText(read));
        Say("  what follows is what the plug-in does without it");
        exitCode = kExitFileError;
    } else if (!StampOf(path.c_str()).exists) {
        // Reached only when the read gave no failure, so this text depends on ReadFileBytes
        // succeeding for a missing file.
        Say(std::string(kSettingsFile) + ": none: each message goes out once, without pauses");
    } else {
        Say(std::string(kSettingsFile) + EncodingNote(bytes) + ":");
    }
    const ReadSettings settings = ParseSettings(SUCCEEDED(read) ? bytes : std::string());
    SayLines(settings);
    for (const SettingLine& line : settings.lines) {
        // Through Worse and not by plain assignment, so that a file error is kept.
        if (line.verdict == SettingLine::Verdict::Ignored) exitCode = Worse(exitCode, kExitIgnored);
    }
    Say("what the plug-in does with them:");
    SayMotor(settings.settings.motor);
    SayRepeats(settings.settings);
    // The switch lines come without an indent; the two blanks line them up with the others.
    for (const std::string& line : SwitchLines(settings.settings.switches)) Say("  " + line);
    SayTrace(folder, settings.settings.trace);
    return exitCode;
}

}  // namespace sattuner::tool
