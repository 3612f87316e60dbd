// The plug-in's files: the user's settings file as a scenario writes it,
// and each file of the data folder printed at the end of the run.
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "CompanionCheck.h"
#include "HostSession.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr ULONG kLongestPauseMs = 500;

// The pause a settings file holds as the plug-in reads it: the first PauseMs
// key, a whole decimal number up to 500; anything else is no pause.
double PauseMsOf(const std::vector<std::pair<std::string, std::string>>& settings) {
    for (const auto& setting : settings) {
        if (_stricmp(setting.first.c_str(), "PauseMs") != 0) continue;
        const std::string& value = setting.second;
        if (value.empty() || value.size() > 9 ||
            value.find_first_not_of("0123456789") != std::string::npos) {
            return 0;
        }
        const ULONG pause = strtoul(value.c_str(), nullptr, 10);
        return pause <= kLongestPauseMs ? pause : 0;
    }
    return 0;
}

std::string ReadFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::ostringstream bytes;
    if (exists) bytes << in.rdbuf();
    return bytes.str();
}

// The settings keys of each section of the plug-in's settings file.
const char* SectionOf(const std::string& key) {
    if (key.find_first_not_of("0123456789") == std::string::npos) return "Satellites";
    for (const char* name : {"SwitchRepeats", "GotoRepeats", "PauseMs"}) {
        if (_stricmp(key.c_str(), name) == 0) return "DiSEqC";
    }
    for (const char* name : {"Uncommitted", "Committed", "Order"}) {
        if (_stricmp(key.c_str(), name) == 0) return "Switch";
    }
    return "Motor";
}

// The value of the first key of that name, as the plug-in reads a key; ""
// when there is none.
std::string FirstValue(const std::vector<std::pair<std::string, std::string>>& settings,
                       const char* key) {
    for (const auto& setting : settings) {
        if (_stricmp(setting.first.c_str(), key) == 0) return setting.second;
    }
    return std::string();
}

// "19.2E", "0.8W" or signed degrees east; false for anything else.
bool OrbitalPosition(const std::string& text, double& longitude) {
    char* end = nullptr;
    const double value = strtod(text.c_str(), &end);
    if (end == text.c_str()) return false;
    const std::string rest(end);
    if (rest.empty() || rest == "E" || rest == "e") {
        longitude = value;
    } else if (rest == "W" || rest == "w") {
        longitude = -value;
    } else {
        return false;
    }
    return std::fabs(longitude) <= 180;
}

}  // namespace

// The user's settings file, beside the position file. The plug-in only
// reads it: a new object at once, a living one within a second.
void HostSession::WriteSettings(const Step& step) {
    const std::string path = options_.dataFolder + "\\" + kSettingsFile;
    if (step.nullName) {
        pauseMs_ = 0;
        motorWaits_ = false;
        settingSatellites_.clear();
        switchSettings_ = SwitchSettings();
        transcript_.Note(DeleteFileA(path.c_str()) ? "removes " + path
                                                   : path + ": no such file to remove");
        transcript_.Note("without it the plug-in sends each message once, without pauses");
        return;
    }
    std::string text = "[DiSEqC]\r\n";
    for (const auto& setting : step.settings) {
        if (strcmp(SectionOf(setting.first), "DiSEqC") != 0) continue;
        text += setting.first + "=" + setting.second + "\r\n";
    }
    // The other sections only where the scenario gives them.
    motorWaits_ = false;
    settingsSendAngles_ = true;
    settingSatellites_.clear();
    for (const char* section : {"Switch", "Motor", "Satellites"}) {
        std::string lines;
        for (const auto& setting : step.settings) {
            if (strcmp(SectionOf(setting.first), section) != 0) continue;
            lines += setting.first + "=" + setting.second + "\r\n";
            double longitude = 0;
            if (strcmp(section, "Satellites") == 0 && OrbitalPosition(setting.second, longitude)) {
                settingSatellites_[atoi(setting.first.c_str())] = longitude;
            }
            if (_stricmp(setting.first.c_str(), "DegreesPerSecond") == 0) motorWaits_ = true;
            if (_stricmp(setting.first.c_str(), "Usals") == 0) {
                settingsSendAngles_ = setting.second != "0";
            }
        }
        if (!lines.empty()) text += std::string("[") + section + "]\r\n" + lines;
    }
    CreateDirectoryA(options_.dataFolder.c_str(), nullptr);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file) {
        transcript_.Note("cannot write " + path);
        return;
    }
    pauseMs_ = PauseMsOf(step.settings);
    // The switches as the plug-in is to read them: Uncommitted only as 1,
    // Committed off only as 0, Order CommittedFirst in any case.
    switchSettings_.uncommitted = FirstValue(step.settings, "Uncommitted") == "1";
    switchSettings_.committed = FirstValue(step.settings, "Committed") != "0";
    switchSettings_.committedFirst =
        _stricmp(FirstValue(step.settings, "Order").c_str(), "CommittedFirst") == 0;
    transcript_.Note("writes " + path + ":");
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        transcript_.Note("    " + line);
    }
    transcript_.Note(pauseMs_ > 0
                         ? Format("a plug-in object made from now on reads it; the simulated "
                                  "clock charges %.0f ms for each pause it sees between two "
                                  "requests",
                                  pauseMs_)
                         : std::string("a plug-in object made from now on reads it"));
    // The same file in the words a user reads of it.
    for (const std::string& said : CompanionCheck(options_.toolPath, options_.dataFolder)) {
        transcript_.Note(said);
    }
}

void HostSession::PrintFile(const std::string& title, const std::string& relative) {
    const std::string path = options_.dataFolder + "\\" + relative;
    bool exists = false;
    const std::string contents = ReadFile(path, exists);
    transcript_.File(title, path, exists, contents);
}

void HostSession::PrintFiles() {
    PrintFile("MotorPosition.ini", "MotorPosition.ini");
    PrintFile(kSettingsFile, kSettingsFile);
    PrintFile("Plugins\\plugins.ini", "Plugins\\plugins.ini");
}

}  // namespace hostsim
