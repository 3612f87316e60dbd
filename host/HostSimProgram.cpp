/*
 * Turns a command line into one simulated run and its exit code. The options and the scenario are
 * read first, so a mistake in either ends the program before COM is started or a file is deleted.
 * Two guard objects then set up COM and the plug-in's data folder, and undo their part on the way
 * out. A HostSession plays the steps in order until one finds no plug-in; after a full run its
 * Finish decides between success and references left.
 */
#include "HostSimProgram.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "FixedDish.h"
#include "HostSession.h"
#include "PluginLibrary.h"
#include "Scenario.h"
#include "Transcript.h"

namespace hostsim {

namespace {

constexpr char kDataFolderVariable[] = "SATTUNER_SIM_APPDATAPATH";
constexpr char kOwnDataFolder[] = "SatTunerHostSim";

constexpr char kUsage[] =
    "usage: hostsim [--plugin DLL] [--tool EXE] [--svg FILE] [--keep] SCENARIO\n"
    "  Plays a channel-zap scenario against the plug-in as a host would and shows\n"
    "  every call, every block the driver received and what the dish did.\n"
    "  --plugin DLL  the plug-in to load (default: SatTunerPlugin.dll beside hostsim.exe)\n"
    "  --tool EXE    the companion whose check follows each settings file (default:\n"
    "                SatTunerTool.exe beside hostsim.exe)\n"
    "  --svg FILE    also draw the run: the dish angle or the switch inputs, each zap,\n"
    "                every mismatch and the bus messages over time\n"
    "  --keep        start from the data folder's files as the last run left them\n";

struct Options {
    std::string scenario;
    std::string plugin;
    std::string tool;
    std::string svg;
    bool keep = false;
};

// False with an empty problem means that help was asked for; otherwise problem holds the message.
// The scenario may stand before, between or after the options, and an option given twice keeps its
// last value.
bool ParseOptions(const std::vector<std::string>& arguments, Options& options,
                  std::string& problem) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--plugin" || argument == "--tool" || argument == "--svg") {
            if (i + 1 >= arguments.size()) {
                problem = argument + " needs a file name";
                return false;
            }
            std::string& value = argument == "--plugin" ? options.plugin
                                 : argument == "--tool" ? options.tool
                                                        : options.svg;
            // The next argument is taken as it stands, even with a leading dash, and ++i keeps the
            // loop from reading it again.
            value = arguments[++i];
        } else if (argument == "--keep") {
            options.keep = true;
        } else if (argument == "--help" || argument == "-h") {
            problem.clear();
            return false;
        } else if (!argument.empty() && argument[0] == '-') {
            problem = "unknown option " + argument;
            return false;
        } else if (options.scenario.empty()) {
            options.scenario = argument;
        } else {
            problem = "one scenario at a time (" + argument + ")";
            return false;
        }
    }
    if (options.scenario.empty()) {
        problem = "which scenario?";
        return false;
    }
    return true;
}

// GetFullPathNameA answers 0 on failure and the size it needs when the buffer is too small, hence
// both bounds: 259 characters still fit beside the terminator. Otherwise the path comes back as
// given.
std::string FullPath(const std::string& path) {
    char full[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full) : path;
}

// The plug-in's data folder for this run: the sub-folder that the substitute
// VersionInfo.dll answers, ours unless the caller chose one.
class DataFolder {
public:
    DataFolder() {
        char subfolder[MAX_PATH] = {};
        const DWORD length = GetEnvironmentVariableA(kDataFolderVariable, subfolder, MAX_PATH);
        // 0 stands for a variable that is unset or empty, MAX_PATH or more for a value that did
        // not fit the buffer. Either way our own folder name takes its place.
        if (length == 0 || length >= MAX_PATH) {
            SetEnvironmentVariableA(kDataFolderVariable, kOwnDataFolder);
            strcpy(subfolder, kOwnDataFolder);
            ours_ = true;
        }
        char common[MAX_PATH] = {};
        SHGetSpecialFolderPathA(nullptr, common, CSIDL_COMMON_APPDATA, TRUE);
        path_ = std::string(common) + "\\" + subfolder;
    }
    // A null value removes the variable from the process; a folder the caller chose stays set.
    ~DataFolder() {
        if (ours_) SetEnvironmentVariableA(kDataFolderVariable, nullptr);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const std::string& Path() const { return path_; }

    // Only the plug-in's files go: the folder may be the caller's.
    void Clean() const {
        // The results are not read: where a file does not exist, as on a first run, the call just
        // fails.
        DeleteFileA((path_ + "\\MotorPosition.ini").c_str());
        DeleteFileA((path_ + "\\SatTunerPlugin.ini").c_str());
        DeleteFileA((path_ + "\\Plugins\\plugins.ini").c_str());
    }

private:
    std::string path_;
    bool ours_ = false;
};

class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    // S_FALSE, the answer on a thread that was already initialised, counts as success and needs
    // its CoUninitialize too; a refused call must not be undone.
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    HRESULT result_;
};

}  // namespace

int RunHostSim(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    Options options;
    std::string problem;
    if (!ParseOptions(arguments, options, problem)) {
        // Help that was asked for goes to out and ends with success; after a mistake the same text
        // goes to err.
        if (!problem.empty()) err << "hostsim: " << problem << "\n";
        (problem.empty() ? out : err) << kUsage;
        return problem.empty() ? kExitOk : kExitUsage;
    }

    Scenario scenario;
    ScenarioError error;
    if (!LoadScenario(options.scenario, scenario, error)) {
        err << error.Text() << "\n";
        return kExitScenarioError;
    }

    // Locals are destroyed in reverse order, so the session lets go of its COM objects before the
    // apartment closes, and while the data folder's variable is still set.
    ComApartment apartment;
    DataFolder data;
    if (!options.keep) data.Clean();

    SessionOptions session;
    session.pluginPath = FullPath(
        options.plugin.empty() ? sim::ProgramFolder() + "SatTunerPlugin.dll" : options.plugin);
    session.toolPath =
        FullPath(options.tool.empty() ? sim::ProgramFolder() + "SatTunerTool.exe" : options.tool);
    session.dataFolder = data.Path();
    session.svgPath = options.svg;
    // Judged from the whole scenario, so that has to be loaded before the session is made.
    session.fixedDish = !TurnsTheDish(scenario);

    Transcript transcript(out);
    transcript.Title("Host simulator: " + options.scenario);
    transcript.Note("plug-in     " + session.pluginPath);
    transcript.Note("data folder " + session.dataFolder +
                    (options.keep ? " (as the last run left it)" : " (started clean)"));

    HostSession host(session, transcript);
    if (!host.Start()) {
        err << "hostsim: no plug-in to play against (" << session.pluginPath << ")\n";
        return kExitNoPlugin;
    }
    for (const Step& step : scenario.steps) {
        if (!host.Play(step)) {
            // Finish still runs for its summary and the files, but its answer is dropped: the
            // missing plug-in decides the exit code.
            host.Finish();
            err << "hostsim: no plug-in to play against after the restart at line " << step.line
                << " (" << session.pluginPath << ")\n";
            return kExitNoPlugin;
        }
    }
    return host.Finish() ? kExitOk : kExitReferencesLeft;
}

}  // namespace hostsim
