#include "HostSession.h"

#include <uuids.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ChannelNeeds.h"
#include "DiseqcDecoder.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "ResultNames.h"
#include "TextFormat.h"

using Microsoft::WRL::ComPtr;

namespace hostsim {

namespace {

using sim::Format;

constexpr wchar_t kHostName[] = L"Host simulator";
constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr BYTE kFramingRepeated = 0xE1;  // a command from the master, sent again
constexpr ULONG kLongestPauseMs = 500;

const char* const kPositionerNames[] = {
    "reset",      "drive east", "drive west", "halt", "limits off",
    "east limit", "command 76", "store",      "goto", "goto angle",
};

std::wstring Wide(const std::string& text) {
    const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
    if (length > 0) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    return wide;
}

std::string Narrow(const wchar_t* text) {
    if (!text) return std::string();
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string narrow(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], length, nullptr, nullptr);
    narrow.resize(narrow.size() - 1);
    return narrow;
}

std::string GuidText(const GUID& guid) {
    wchar_t text[64] = {};
    StringFromGUID2(guid, text, 64);
    return Narrow(text);
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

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

// The block of a switch selection for the channel, as a host that resends
// it on every zap sends it: the committed-switch byte as the DiSEqC standard
// has it (bits 2-3 port, bit 1 horizontal, bit 0 high band).
bool SwitchBlock(const TuneValues& tune, sim::DriverBlock& block) {
    block = sim::DriverBlock();
    const ULONG type = static_cast<ULONG>(tune.switchType);
    const ULONG value = static_cast<ULONG>(tune.lnbIndex);
    if (type > 3) return false;
    if (type == 3) {
        const ChannelNeeds needs = NeedsOf(tune, {});
        BYTE data = 0xF0;
        if (needs.port >= 0) data = static_cast<BYTE>(data | (needs.port << 2));
        if (needs.horizontal == 1) data |= 0x02;
        if (needs.highBand == 1) data |= 0x01;
        const BYTE message[] = {0xE0, 0x10, 0x38, data};
        memcpy(block.message, message, sizeof message);
        block.messageLength = sizeof message;
        block.command = contract::kCommandDiseqc;
    } else {
        block.command = contract::kCommandSwitch;
        block.selector1 = type == 1 ? static_cast<BYTE>(value) : 0;
        block.selector2 = type == 2 ? static_cast<BYTE>(value) : 2;
    }
    return true;
}

// How long the dish turned in the motions from index first on (drives
// without end aside). A goto that comes while the dish turns, such as a
// repeat, cuts the turn before it short.
double TurnedSince(const sim::DishModel& dish, size_t first) {
    double seconds = 0;
    const std::vector<sim::DishMotion>& motions = dish.Motions();
    for (size_t i = first; i < motions.size(); ++i) {
        if (!motions[i].continuous) seconds += motions[i].end - motions[i].start;
    }
    return seconds;
}

// The settings keys of each section of the plug-in's settings file.
const char* SectionOf(const std::string& key) {
    if (key.find_first_not_of("0123456789") == std::string::npos) return "Satellites";
    for (const char* name : {"SwitchRepeats", "GotoRepeats", "PauseMs"}) {
        if (_stricmp(key.c_str(), name) == 0) return "DiSEqC";
    }
    return "Motor";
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

// A wait the plug-in made, as the simulated clock counts it: in steps of
// 10 ms, so that the clock stays the same from run to run; the time a tune
// takes without a wait counts as none.
double CountedWaitSeconds(double waitedMs) {
    constexpr double kLeastWaitMs = 100;
    if (waitedMs < kLeastWaitMs) return 0;
    return std::floor(waitedMs / 10.0) / 100.0;
}

// From start (the zap's start) to the moment, within the lock wait after the
// tune returned (now), when the dish stands within 0.5 degrees of the
// satellite and the switch is right; -1 for no signal.
double TimeToPicture(const sim::DishModel& dish, const ChannelNeeds& needs, double start,
                     double lockWaitSeconds) {
    constexpr double kPictureTolerance = 0.5;  // degrees
    ChannelNeeds switchOnly = needs;
    switchOnly.dish = false;
    if (!Shortfall(switchOnly, dish.Receives()).empty()) return -1;
    const double ready = dish.Now();
    double at = ready;
    if (needs.dish) {
        const std::vector<sim::DishMotion>& motions = dish.Motions();
        if (!motions.empty() && !motions.back().continuous) at = std::max(at, motions.back().end);
        if (dish.Moving() && (motions.empty() || motions.back().continuous)) return -1;
        if (std::fabs(dish.AngleAt(at) - needs.angle) > kPictureTolerance) return -1;
    }
    if (at > ready + lockWaitSeconds) return -1;
    return at - start;
}

sim::DriverBlock GotoBlock(LONG slot) {
    sim::DriverBlock block = {};
    const BYTE message[] = {0xE0, 0x31, 0x6B, static_cast<BYTE>(slot)};
    memcpy(block.message, message, sizeof message);
    block.messageLength = sizeof message;
    block.command = contract::kCommandDiseqc;
    return block;
}

// The goto of a motor that computes the angle from the site.
sim::DriverBlock GotoAngleBlock(double motorAngle) {
    sim::DriverBlock block = {};
    const std::array<BYTE, 2> angle = GotoAngleBytes(motorAngle);
    const BYTE message[] = {0xE0, 0x31, 0x6E, angle[0], angle[1]};
    memcpy(block.message, message, sizeof message);
    block.messageLength = sizeof message;
    block.command = contract::kCommandDiseqc;
    return block;
}

sim::DriverBlock ValueBlock(LONG value) {
    sim::DriverBlock block = {};
    block.command = contract::kCommandValue;
    block.value = value;
    return block;
}

void Count(ZapCost& cost, const sim::DishAnswer& answer) {
    ++cost.blocks;
    if (!answer.bytes.empty()) {
        ++cost.messages;
        if (answer.bytes[0] == kFramingRepeated) ++cost.repeats;
        cost.busSeconds += answer.busSeconds;
    }
}

}  // namespace

// A simulated tuner filter and the graph it was put into.
struct HostSession::Tuner {
    explicit Tuner(bool withDriver)
        : filter(std::vector<sim::PinConfig>{sim::PinConfig{PINDIR_INPUT, withDriver, L"Input"}},
                 "Tuner" + std::to_string(next++)) {}
    sim::SimTunerFilter filter;
    static int next;
};

int HostSession::Tuner::next = 0;

// One tune request as the host builds it: locator, components collection and
// the property component with the scenario's values as VT_I4 properties.
class HostSession::Request {
public:
    explicit Request(const Step& step)
        : locator_(step.locator == LocatorKind::Satellite),
          component_(step.withProperties),
          request_(step.locator == LocatorKind::None ? nullptr : static_cast<ILocator*>(&locator_),
                   static_cast<IComponents*>(&components_)) {
        components_.Append(static_cast<IComponent*>(&component_));
        const TuneValues& tune = step.tune;
        locator_.SetChannel(tune.frequency, tune.symbolRate, tune.polarisation);
        component_.SetTuneValues(tune.lowFrequency, tune.highFrequency, tune.switchType,
                                 tune.lnbIndex, tune.motorPosition);
        for (const std::string& name : step.without) component_.Remove(name);
    }

    ITuneRequest* Get() { return &request_; }

    bool Balanced() const {
        return locator_.RefCount() == 0 && component_.RefCount() == 0 &&
               components_.RefCount() == 0 && request_.RefCount() == 0 &&
               component_.OutstandingReferences() == 0;
    }

    std::string AskedFor() const {
        std::string names;
        for (const std::string& name : component_.NamesAsked()) {
            names += (names.empty() ? "" : ", ") + name;
        }
        return names;
    }

private:
    sim::SimLocator locator_;
    sim::SimPropertyComponent component_;
    sim::SimComponents components_;
    sim::SimTuneRequest request_;
};

HostSession::HostSession(const SessionOptions& options, Transcript& transcript)
    : options_(options), transcript_(transcript) {}

HostSession::~HostSession() {
    diseqc_.Reset();
    plugin_.Reset();
    graphs_.clear();
}

bool HostSession::Start() { return Open("start"); }

bool HostSession::Open(const std::string& stage) {
    transcript_.Stage(stage, "LoadLibrary " + options_.pluginPath);
    library_ = std::make_unique<sim::PluginLibrary>(options_.pluginPath);
    const DWORD loadError = GetLastError();
    if (!library_->Loaded()) {
        transcript_.Note(library_->Handle()
                             ? "the DLL lacks CreateBDAPlugin or GetPluginIDList"
                             : "cannot load it: " + ResultName(HRESULT_FROM_WIN32(loadError)));
        return false;
    }

    GUID ids[4] = {};
    const ULONG count = library_->IdList()(ids, 4);
    transcript_.Stage(stage, "GetPluginIDList");
    transcript_.Note(Format("-> %lu class id%s, the first %s", static_cast<unsigned long>(count),
                            count == 1 ? "" : "s", GuidText(ids[0]).c_str()));

    transcript_.Stage(stage, "CreateBDAPlugin " + GuidText(ids[0]));
    const HRESULT created = library_->Create()(&ids[0], plugin_.GetAddressOf());
    transcript_.Call("CreateBDAPlugin", created);
    if (FAILED(created) || !plugin_) return false;
    plugin_->QueryInterface(contract::kIID_IDiseqcControl,
                            reinterpret_cast<void**>(diseqc_.GetAddressOf()));
    transcript_.Note(diseqc_ ? "QueryInterface IDiseqcControl -> S_OK"
                             : "QueryInterface IDiseqcControl -> no interface");
    if (!diseqc_) return false;

    Step naming;
    naming.op = Op::Name;
    naming.name = Narrow(kHostName);
    transcript_.Stage(stage, "name the plug-in");
    Play(naming);
    transcript_.Stage(stage, "register the plug-in");
    transcript_.Call("RegisterPlugin", plugin_->RegisterPlugin(), "(writes Plugins\\plugins.ini)");
    transcript_.Stage(stage, "attach Wine's filter graph with the simulated tuner");
    return Attach(GraphKind::WithTuner);
}

bool HostSession::Close(const std::string& what) {
    bool released = true;
    if (plugin_) {
        transcript_.Call("ReleaseFilterGraph", plugin_->ReleaseFilterGraph());
        diseqc_.Reset();
        const ULONG left = plugin_.Detach()->Release();
        transcript_.Note(Format("Release -> %lu", static_cast<unsigned long>(left)));
        released = left == 0;
        if (!released) imbalances_.push_back(what);
    }
    graphs_.clear();
    return released;
}

// The host closes and starts again, unloading the DLL in between as a new
// process would. The dish, the switch and the files are not the host's:
// they stay as they are.
bool HostSession::Restart(int line) {
    transcript_.Note(
        "the host closes and starts again; the dish, the switch and the files stay as they are");
    if (Close(Format("line %d: the plug-in object before the restart", line))) {
        library_.reset();
        transcript_.Note("FreeLibrary");
    } else {
        heldLibraries_.push_back(std::move(library_));
        transcript_.Note("the DLL stays loaded: the plug-in object still lives");
    }
    restartLine_ = line;
    return Open("restart");
}

void HostSession::SetUpDriver(sim::SimDriver& driver) const {
    for (const char* method : {"Get", "QuerySupported"}) {
        const auto failure = driverFailures_.find(method);
        if (failure == driverFailures_.end()) {
            driver.ClearResult(method);
        } else {
            driver.SetResult(method, failure->second);
        }
    }
    driver.SetFailureAfterBus(failureAfterBus_);
}

void HostSession::SetSwitchModel(const Step& step) {
    dish_.SetMissesFirst(step.missesFirst);
    resending_.SetMissesFirst(step.missesFirst);
    transcript_.Note(step.missesFirst
                         ? "the switch now misses the first message after each change of input: "
                           "it takes a new input only from a second switch message in a row"
                         : "the switch now takes every message");
}

// The user's settings file, beside the position file. The plug-in only
// reads it: a new object at once, a living one within a second.
void HostSession::WriteSettings(const Step& step) {
    const std::string path = options_.dataFolder + "\\" + kSettingsFile;
    if (step.nullName) {
        pauseMs_ = 0;
        motorWaits_ = false;
        settingSatellites_.clear();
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
    // The motor's sections only where the scenario gives them.
    motorWaits_ = false;
    settingsSendAngles_ = true;
    settingSatellites_.clear();
    for (const char* section : {"Motor", "Satellites"}) {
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
}

void HostSession::SetDriverFailure(const Step& step) {
    const bool fail = step.op == Op::DriverFail;
    for (const char* method : {"Get", "QuerySupported"}) {
        if (!step.name.empty() && step.name != method) continue;
        if (fail && !step.afterBus) {
            driverFailures_[method] = step.result;
        } else {
            driverFailures_.erase(method);
        }
    }
    if (step.name.empty() || step.name == "Get") {
        failureAfterBus_ = fail && step.afterBus ? step.result : S_OK;
    }
    for (const auto& tuner : tuners_) SetUpDriver(tuner->filter.Driver());
    if (!fail) {
        transcript_.Note("the driver answers " +
                         (step.name.empty() ? std::string("every call") : step.name) +
                         " normally again");
    } else if (step.afterBus) {
        transcript_.Note(
            "the driver now carries out every request, its message goes on the bus, "
            "and then answers Get with " +
            ResultName(step.result) + ": a bus error after the bytes went out");
    } else {
        transcript_.Note("the driver now answers " + step.name + " with " +
                         ResultName(step.result));
    }
}

bool HostSession::Attach(GraphKind kind) {
    ComPtr<IFilterGraph> graph;
    const HRESULT made =
        CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                         reinterpret_cast<void**>(graph.GetAddressOf()));
    if (FAILED(made) || !graph) {
        transcript_.Call("CoCreateInstance CLSID_FilterGraph", made);
        return false;
    }
    std::string what = "a graph without the tuner filter";
    if (kind != GraphKind::WithoutTuner) {
        tuners_.push_back(std::make_unique<Tuner>(kind == GraphKind::WithTuner));
        sim::SimTunerFilter& filter = tuners_.back()->filter;
        SetUpDriver(filter.Driver());
        const HRESULT added = graph->AddFilter(&filter, contract::kTunerFilterName);
        transcript_.Call(
            std::string("IFilterGraph::AddFilter \"") + contract::kTunerFilterNameAnsi + "\"",
            added);
        what = kind == GraphKind::WithTuner ? "a graph with the tuner filter"
                                            : "a graph whose tuner pin has no driver";
    }
    graphs_.push_back(graph);
    transcript_.Call("SetFilterGraph(" + what + ")", plugin_->SetFilterGraph(graph.Get(), 0),
                     "(E_NOTIMPL is the plug-in's answer once it holds the graph)");
    return true;
}

void HostSession::SettleDishes() {
    dish_.Settle();
    resending_.Settle();
}

HostSession::DriverCount HostSession::ReportDriver(std::vector<BlockReport>* reports, bool mirror) {
    DriverCount count;
    double lastGetMs = -1;
    for (const auto& tuner : tuners_) {
        sim::SimDriver& driver = tuner->filter.Driver();
        for (const sim::DriverCall& call : driver.Calls()) {
            if (call.kind == sim::DriverCall::Kind::QuerySupported) {
                if (FAILED(call.result)) {
                    transcript_.Unsupported(dish_.Now(), call.result);
                    ++count.refused;
                }
                continue;
            }
            if (call.kind != sim::DriverCall::Kind::Get) continue;
            BlockReport report;
            report.bytes = call.block;
            report.result = call.result;
            report.carriedOut = call.carriedOut;
            report.pauseSeconds = PauseBefore(call.atMs, lastGetMs);
            lastGetMs = call.atMs;
            dish_.Advance(report.pauseSeconds);
            if (mirror) resending_.Advance(report.pauseSeconds);
            if (report.carriedOut) {
                ++count.carriedOut;
                const sim::DriverBlock block = sim::DriverBlock::Decode(report.bytes);
                report.answer = dish_.Accept(block);
                report.time = report.answer.busStart;
                report.where = Where(report.answer);
                if (mirror) resending_.Accept(block);
            } else {
                report.time = dish_.Now();
            }
            if (FAILED(call.result)) ++count.refused;
            transcript_.Block(report);
            if (reports) reports->push_back(report);
        }
        driver.ClearCalls();
    }
    return count;
}

double HostSession::PauseBefore(double atMs, double lastMs) const {
    // A timer may wake a little early: 1 ms of slack.
    if (pauseMs_ <= 0 || lastMs < 0 || atMs - lastMs < pauseMs_ - 1) return 0;
    return pauseMs_ / 1000.0;
}

std::map<int, double> HostSession::NeededSlots() const {
    std::map<int, double> slots = dish_.Slots();
    if (!hasSite_) return slots;
    for (const auto& satellite : settingSatellites_) {
        if (SatelliteVisible(site_, satellite.second)) {
            slots[satellite.first] = MotorAngle(site_, satellite.second);
        }
    }
    return slots;
}

std::string HostSession::SatelliteAt(double angle) const {
    if (!hasSite_) return std::string();
    for (const auto& satellite : satellites_) {
        if (SatelliteVisible(site_, satellite.second) &&
            std::fabs(MotorAngle(site_, satellite.second) - angle) < 0.1) {
            return satellite.first;
        }
    }
    return std::string();
}

std::string HostSession::Where(const sim::DishAnswer& answer) const {
    if (answer.missed) return std::string();
    if (answer.kind == sim::DishAnswer::Kind::Switch && dish_.CommittedPort() >= 0) {
        const auto lnb = lnbs_.find(dish_.CommittedPort());
        return lnb == lnbs_.end() ? std::string() : "LNB " + lnb->second;
    }
    if (answer.turns && !answer.continuous) {
        const std::string satellite = SatelliteAt(answer.toAngle);
        return satellite.empty() ? std::string() : "on " + satellite;
    }
    return std::string();
}

std::string HostSession::DishSummary() const {
    std::string text = "dish at " + sim::DishModel::FormatAngle(dish_.Angle());
    const std::string satellite = SatelliteAt(dish_.Angle());
    if (!satellite.empty()) text += " (" + satellite + ")";
    if (dish_.Moving()) text += ", still turning";
    return text;
}

std::string HostSession::NameOf(double angle) const {
    const std::string satellite = SatelliteAt(angle);
    return satellite.empty() ? sim::DishModel::FormatAngle(angle) : satellite;
}

std::string HostSession::CardSummary() const {
    const sim::Reception card = dish_.Receives();
    // A fixed dish stands where it stands: only the switch says what comes in.
    std::string parts = options_.fixedDish ? std::string() : DishSummary();
    if (card.port >= 0 || card.horizontal >= 0 || card.highBand >= 0) {
        parts += parts.empty() ? "" : "; ";
        parts += card.port < 0 ? "switch port not set" : Format("switch port %d", card.port);
        const auto lnb = lnbs_.find(card.port);
        if (lnb != lnbs_.end()) parts += " (LNB " + lnb->second + ")";
        if (card.horizontal >= 0) parts += card.horizontal ? ", horizontal" : ", vertical";
        if (card.highBand >= 0) parts += card.highBand ? ", high band" : ", low band";
    }
    if (card.selector1 >= 0) {
        parts += parts.empty() ? "" : "; ";
        parts += Format("driver selectors %02X %02X", card.selector1, card.selector2);
    }
    return "the card receives: " + (parts.empty() ? std::string("no switch input set yet") : parts);
}

bool HostSession::Play(const Step& step) {
    if (step.line > 0) transcript_.Step(step.line, step.text);
    switch (step.op) {
        case Op::Site:
            site_ = {step.number, step.number2};
            hasSite_ = true;
            transcript_.Note(Format("site %.2f %c, %.2f %c", std::fabs(step.number),
                                    step.number < 0 ? 'S' : 'N', std::fabs(step.number2),
                                    step.number2 < 0 ? 'W' : 'E'));
            break;
        case Op::DishSpeed:
            dish_.SetSpeed(step.number);
            resending_.SetSpeed(step.number);
            transcript_.Note(Format("the dish turns at %.2f degrees per second", step.number));
            break;
        case Op::DishStep:
            dish_.SetStepSize(step.number);
            resending_.SetStepSize(step.number);
            transcript_.Note(Format("one drive step turns the dish %.3f degrees", step.number));
            break;
        case Op::DishAngle:
            dish_.SetAngle(step.number);
            resending_.SetAngle(step.number);
            transcript_.Note("the installer turns the dish by hand to " +
                             sim::DishModel::FormatAngle(step.number));
            break;
        case Op::Satellite: {
            satellites_[step.name] = step.number;
            std::string text = step.name + " at " + sim::DishModel::FormatAngle(step.number);
            if (hasSite_) {
                text += SatelliteVisible(site_, step.number)
                            ? ": motor angle " +
                                  sim::DishModel::FormatAngle(MotorAngle(site_, step.number))
                            : ": below the horizon here";
            }
            transcript_.Note(text);
            break;
        }
        case Op::Lnb:
            lnbs_[step.value1] = step.name;
            transcript_.Note(Format("switch port %ld: LNB %s", static_cast<long>(step.value1),
                                    step.name.c_str()));
            break;
        case Op::SwitchModel:
            SetSwitchModel(step);
            break;
        case Op::DriverFail:
        case Op::DriverOk:
            SetDriverFailure(step);
            break;
        case Op::Settings:
            WriteSettings(step);
            break;
        case Op::LockWait:
            lockWaitSeconds_ = step.number / 1000.0;
            transcript_.Note(
                Format("after each tune the host waits %.0f ms for a picture", step.number));
            break;
        case Op::Pass:
            passes_.push_back({step.line, step.name, dish_.Now()});
            transcript_.Note("pass " + Quoted(step.name) +
                             ": the zap summary adds up the zaps from here on apart");
            break;
        case Op::Wait:
            dish_.Advance(step.number);
            resending_.Advance(step.number);
            transcript_.Note(Format("%.1f s pass", step.number) +
                             (options_.fixedDish ? std::string() : "; " + DishSummary()));
            break;
        case Op::Name: {
            if (step.nullName) {
                transcript_.Call("put_Name(null)", plugin_->put_Name(nullptr));
            } else {
                const std::wstring name = Wide(step.name);
                transcript_.Call("put_Name(" + Quoted(step.name) + ")",
                                 plugin_->put_Name(name.c_str()));
            }
            BSTR name = nullptr;
            const HRESULT read = plugin_->get_Name(&name);
            transcript_.Call("get_Name", read, Quoted(Narrow(name)));
            SysFreeString(name);
            break;
        }
        case Op::Register:
            transcript_.Call("RegisterPlugin", plugin_->RegisterPlugin());
            break;
        case Op::Attach:
            Attach(step.graph);
            break;
        case Op::Detach:
            transcript_.Call("ReleaseFilterGraph", plugin_->ReleaseFilterGraph(),
                             "(the plug-in drops the tuner link and the graph)");
            break;
        case Op::Restart:
            if (!Restart(step.line)) return false;
            break;
        case Op::Tune:
            Tune(step);
            return true;  // settles and reports on its own
        case Op::SetSwitch:
            transcript_.Call(Format("SetSwitch(%lu, %lu)", static_cast<unsigned long>(step.value1),
                                    static_cast<unsigned long>(step.value2)),
                             diseqc_->SetSwitch(static_cast<ULONG>(step.value1),
                                                static_cast<ULONG>(step.value2)));
            break;
        case Op::Raw:
            if (step.nullName) {
                transcript_.Call("SendDiseqcMessage(null, 3)",
                                 diseqc_->SendDiseqcMessage(nullptr, 3, 0, 0));
            } else {
                transcript_.Call(
                    "SendDiseqcMessage(" + sim::HexBytes(step.bytes) +
                        Format(", %u)", static_cast<unsigned>(step.bytes.size())),
                    diseqc_->SendDiseqcMessage(step.bytes.data(),
                                               static_cast<ULONG>(step.bytes.size()), 0, 0));
            }
            break;
        case Op::Positioner:
            Positioner(static_cast<ULONG>(step.value1), static_cast<BYTE>(step.value2),
                       static_cast<BYTE>(step.value3));
            break;
        case Op::GotoX:
            GotoX(step);
            break;
        case Op::Store:
            transcript_.Call("StorePosition(" + (step.nullName ? "null" : Quoted(step.name)) + ")",
                             diseqc_->StorePosition(step.nullName ? nullptr : step.name.c_str()));
            break;
        case Op::Goto:
            transcript_.Call(
                "GotoPositionByName(" + (step.nullName ? "null" : Quoted(step.name)) + ")",
                diseqc_->GotoPositionByName(step.nullName ? nullptr : step.name.c_str()));
            break;
        case Op::GotoPosition:
            transcript_.Call(Format("GotoPosition(%ld)", static_cast<long>(step.value1)),
                             diseqc_->GotoPosition(step.value1));
            break;
        case Op::Find: {
            LONG number = -1;
            const HRESULT found =
                diseqc_->FindPosition(step.nullName ? nullptr : step.name.c_str(), &number);
            transcript_.Call("FindPosition(" + (step.nullName ? "null" : Quoted(step.name)) + ")",
                             found, Format("number %ld", static_cast<long>(number)));
            break;
        }
        case Op::List:
            List();
            break;
        case Op::Capability: {
            LONG capability = 0;
            const HRESULT asked = diseqc_->GetCapability(&capability);
            transcript_.Call("GetCapability", asked,
                             Format("capability %ld", static_cast<long>(capability)));
            break;
        }
    }
    const DriverCount count = ReportDriver();
    SettleDishes();
    if (count.carriedOut > 0) transcript_.Note(CardSummary());
    return true;
}

void HostSession::Positioner(ULONG command, BYTE first, BYTE second) {
    const std::string name = command < 10 ? kPositionerNames[command] : "no such command";
    // The angle's bytes read best in hex, counts and slots in decimal.
    const char* format = command == contract::kPositionerGotoAngle
                             ? "PositionerCommand(%lu %s, 0x%02X, 0x%02X)"
                             : "PositionerCommand(%lu %s, %u, %u)";
    transcript_.Call(
        Format(format, static_cast<unsigned long>(command), name.c_str(), first, second),
        diseqc_->PositionerCommand(command, first, second));
}

void HostSession::GotoX(const Step& step) {
    const std::string satellite =
        step.name.empty() ? sim::DishModel::FormatAngle(step.number) : step.name;
    if (!SatelliteVisible(site_, step.number)) {
        transcript_.Note(satellite + " is below the horizon at this site; nothing sent");
        return;
    }
    const double angle = MotorAngle(site_, step.number);
    const std::array<BYTE, 2> bytes = GotoAngleBytes(angle);
    transcript_.Note(
        Format("USALS: satellite %s seen from %.2f, %.2f: motor angle %.2f %c -> "
               "%02X %02X",
               satellite.c_str(), site_.latitude, site_.longitude, std::fabs(angle),
               angle < 0 ? 'W' : 'E', bytes[0], bytes[1]));
    Positioner(contract::kPositionerGotoAngle, bytes[0], bytes[1]);
}

void HostSession::List() {
    LONG count = 0;
    const HRESULT counted = diseqc_->GetPositionCount(&count);
    transcript_.Call("GetPositionCount", counted, Format("count %ld", static_cast<long>(count)));
    if (FAILED(counted)) return;
    for (LONG index = 0; index < count; ++index) {
        char name[MAX_PATH] = {};
        const HRESULT named = diseqc_->GetPositionName(static_cast<ULONG>(index), name, MAX_PATH);
        LONG number = 0;
        const HRESULT found = SUCCEEDED(named) ? diseqc_->FindPosition(name, &number) : named;
        std::string detail = Quoted(name);
        if (SUCCEEDED(found)) {
            detail += Format(", number %ld", static_cast<long>(number));
            const auto slot = dish_.Slots().find(number);
            detail += slot == dish_.Slots().end()
                          ? ", the positioner holds nothing there"
                          : ", the positioner holds " + sim::DishModel::FormatAngle(slot->second);
        }
        transcript_.Call(Format("GetPositionName(%ld)", static_cast<long>(index)), named, detail);
    }
}

void HostSession::Tune(const Step& step) {
    ZapRecord zap;
    zap.line = step.line;
    zap.restartLine = restartLine_;
    restartLine_ = 0;
    zap.pass = static_cast<int>(passes_.size()) - 1;
    zap.label = step.name;
    zap.tune = step.tune;
    zap.nullRequest = step.nullName;
    ZapMark mark;
    mark.time = dish_.Now();
    mark.label = !step.name.empty() ? step.name
                 : step.nullName    ? "(no request)"
                                    : std::to_string(step.tune.frequency) + " " +
                                       PolarisationName(step.tune.polarisation);
    const size_t pluginMotions = dish_.Motions().size();
    const size_t resendingMotions = resending_.Motions().size();
    std::vector<BlockReport> reports;
    if (step.nullName) {
        zap.result = plugin_->Tune(nullptr);
        transcript_.Call("Tune(null)", zap.result);
    } else {
        Request request(step);
        const TuneValues& tune = step.tune;
        std::string what =
            Format("%ld kHz %s, %ld Bd, LNB %ld/%ld kHz, switch type %ld, LNB index %ld, motor %ld",
                   static_cast<long>(tune.frequency), PolarisationName(tune.polarisation),
                   static_cast<long>(tune.symbolRate), static_cast<long>(tune.lowFrequency),
                   static_cast<long>(tune.highFrequency), static_cast<long>(tune.switchType),
                   static_cast<long>(tune.lnbIndex), static_cast<long>(tune.motorPosition));
        if (step.locator == LocatorKind::Plain) what += ", a plain locator";
        if (step.locator == LocatorKind::None) what += ", no locator";
        if (!step.withProperties) what += ", no property component";
        for (const std::string& name : step.without) what += ", without " + name;
        const double calledMs = sim::CallClockMs();
        zap.result = plugin_->Tune(request.Get());
        const double returnedMs = sim::CallClockMs();
        transcript_.Call("Tune(" + what + ")", zap.result);
        if (motorWaits_) {
            // The plug-in's wait for the dish: from its last driver request on.
            double lastCallMs = calledMs;
            for (const auto& tuner : tuners_) {
                for (const sim::DriverCall& call : tuner->filter.Driver().Calls()) {
                    lastCallMs = std::max(lastCallMs, call.atMs);
                }
            }
            zap.plugin.waitSeconds = CountedWaitSeconds(returnedMs - lastCallMs);
        }
        const std::string asked = request.AskedFor();
        if (!asked.empty()) transcript_.Note("the plug-in read " + asked);
        if (!request.Balanced()) {
            imbalances_.push_back(Format("line %d: the tune request", step.line));
            transcript_.Note("the plug-in left references on the tune request");
        }
    }
    const DriverCount count = ReportDriver(&reports, false);
    for (const BlockReport& report : reports) {
        zap.plugin.pauseSeconds += report.pauseSeconds;
        if (report.carriedOut) Count(zap.plugin, report.answer);
    }
    const double resendingStart = resending_.Now();
    PlayResending(step, reports, zap.resending);
    if (zap.plugin.waitSeconds > 0) {
        mark.waitStart = dish_.Now();
        mark.waitSeconds = zap.plugin.waitSeconds;
        dish_.Advance(zap.plugin.waitSeconds);
        transcript_.Note(
            Format("the plug-in's tune waited %.2f s for the dish", zap.plugin.waitSeconds));
    }
    if (lockWaitSeconds_ >= 0 && !step.nullName && SUCCEEDED(zap.result) && count.refused == 0) {
        const ChannelNeeds needs = NeedsOf(step.tune, NeededSlots());
        zap.pictureChecked = true;
        zap.plugin.pictureSeconds = TimeToPicture(dish_, needs, mark.time, lockWaitSeconds_);
        zap.resending.pictureSeconds =
            TimeToPicture(resending_, needs, resendingStart, lockWaitSeconds_);
        transcript_.Note(
            zap.plugin.pictureSeconds < 0
                ? std::string("no signal within the host's lock wait")
                : Format("picture %.2f s after the zap's start", zap.plugin.pictureSeconds));
    }
    SettleDishes();
    zap.plugin.turnSeconds = TurnedSince(dish_, pluginMotions);
    zap.resending.turnSeconds = TurnedSince(resending_, resendingMotions);
    zap.plugin.endAngle = dish_.Angle();
    zap.resending.endAngle = resending_.Angle();
    transcript_.Note(CardSummary());

    // What the channel needs, next to what each card receives now.
    if (step.nullName) {
        zap.uncheckedWhy = "no request";
    } else if (FAILED(zap.result)) {
        zap.uncheckedWhy = "Tune -> " + ResultName(zap.result);
    } else if (count.refused > 0) {
        zap.uncheckedWhy = "the driver refused a request";
    } else {
        zap.checked = true;
        const ChannelNeeds needs = NeedsOf(step.tune, NeededSlots());
        const AngleNamer name = [this](double angle) { return NameOf(angle); };
        zap.needs = DescribeNeeds(needs, name);
        zap.pluginGets = {DescribeReception(needs, dish_.Receives(), name),
                          Shortfall(needs, dish_.Receives())};
        zap.resendingGets = {DescribeReception(needs, resending_.Receives(), name),
                             Shortfall(needs, resending_.Receives())};
        transcript_.Note("the channel needs " + zap.needs +
                         (zap.pluginGets.shortfall.empty()
                              ? ": delivered"
                              : ": MISMATCH, " + zap.pluginGets.shortfall + " wrong"));
        mark.checked = true;
        mark.needsDish = needs.dish;
        mark.needAngle = needs.angle;
        mark.mismatch = !zap.pluginGets.shortfall.empty();
        mark.note = "needs " + zap.needs + "; the card gets " + zap.pluginGets.gets;
    }
    mark.endTime = dish_.Now();
    MarkInputs(step, zap, mark);
    marks_.push_back(mark);
    zaps_.push_back(zap);
}

// The switch input a zap needs and the one the card got, as the picture's
// rows name them, with the pass and what the plug-in sent for it.
void HostSession::MarkInputs(const Step& step, const ZapRecord& zap, ZapMark& mark) const {
    mark.pass = zap.pass;
    mark.messages = zap.plugin.messages;
    mark.repeats = zap.plugin.repeats;
    if (step.nullName) return;
    const ChannelNeeds needs = NeedsOf(step.tune, {});
    const sim::Reception card = dish_.Receives();
    if (needs.committed) {
        if (needs.port >= 0) mark.needInput = Format("port %d", needs.port);
        mark.gotInput = card.port >= 0 ? Format("port %d", card.port) : std::string("not set");
    } else if (needs.selectors) {
        mark.needInput = Format("selectors %02X %02X", needs.selector1, needs.selector2);
        mark.gotInput = card.selector1 >= 0
                            ? Format("selectors %02X %02X", card.selector1, card.selector2)
                            : std::string("not set");
    }
    if (mark.needInput.empty()) return;
    mark.polarBand = std::string(PolarisationName(step.tune.polarisation)) +
                     (NeedsHighBand(step.tune) ? " high" : " low");
    if (!zap.checked) {
        mark.gotInput.clear();
        return;
    }
    const std::string& shortfall = zap.pluginGets.shortfall;
    mark.dishWrong = shortfall.find("dish") != std::string::npos;
    mark.inputWrong = !shortfall.empty() && shortfall != "dish";
}

// The same zap from a host that sends the switch selection and the goto
// every time. Its own dish sees these instead of what the plug-in sent.
void HostSession::PlayResending(const Step& step, const std::vector<BlockReport>& reports,
                                ZapCost& cost) {
    bool reachedDriver = false;
    for (const BlockReport& report : reports) {
        if (report.carriedOut && report.answer.kind == sim::DishAnswer::Kind::Value) {
            reachedDriver = true;
        }
    }
    std::vector<sim::DriverBlock> blocks;
    if (reachedDriver) {
        blocks.push_back(ValueBlock(1));
        sim::DriverBlock selection;
        if (SwitchBlock(step.tune, selection)) blocks.push_back(selection);
        // It sends the goto as the plug-in's settings have it sent: as the
        // satellite's angle where they name one for the motor position.
        const auto satellite = settingSatellites_.find(step.tune.motorPosition);
        if (step.tune.motorPosition > 0 && settingsSendAngles_ && hasSite_ &&
            satellite != settingSatellites_.end() && SatelliteVisible(site_, satellite->second)) {
            blocks.push_back(GotoAngleBlock(MotorAngle(site_, satellite->second)));
        } else if (step.tune.motorPosition > 0) {
            blocks.push_back(GotoBlock(step.tune.motorPosition));
        }
    } else {
        for (const BlockReport& report : reports) {
            if (!report.carriedOut) continue;
            blocks.push_back(sim::DriverBlock::Decode(report.bytes));
        }
    }
    for (const sim::DriverBlock& block : blocks) Count(cost, resending_.Accept(block));
}

void HostSession::PrintFile(const std::string& title, const std::string& relative) {
    const std::string path = options_.dataFolder + "\\" + relative;
    bool exists = false;
    const std::string contents = ReadFile(path, exists);
    transcript_.File(title, path, exists, contents);
}

bool HostSession::Finish() {
    transcript_.Stage("end", "the host closes");
    Close("the plug-in object");
    for (const auto& tuner : tuners_) {
        const sim::SimTunerFilter& filter = tuner->filter;
        if (filter.RefCount() != 0 || filter.OutstandingReferences() != 0) {
            imbalances_.push_back(Format("%s: %ld on the filter, %ld on its pins and driver",
                                         filter.Name().c_str(),
                                         static_cast<long>(filter.RefCount()),
                                         static_cast<long>(filter.OutstandingReferences())));
        }
    }
    if (imbalances_.empty()) {
        transcript_.Note("references: every simulated object is back where it started");
    } else {
        for (const std::string& imbalance : imbalances_) {
            transcript_.Note("references left: " + imbalance);
        }
    }
    transcript_.Note("simulated time " + FormatSeconds(dish_.Now()) +
                     (options_.fixedDish ? std::string() : ", " + DishSummary()));

    WriteZapSummary(transcript_, zaps_, passes_);
    PrintFile("MotorPosition.ini", "MotorPosition.ini");
    PrintFile(kSettingsFile, kSettingsFile);
    PrintFile("Plugins\\plugins.ini", "Plugins\\plugins.ini");

    if (!options_.svgPath.empty()) {
        std::ofstream svg(options_.svgPath, std::ios::binary | std::ios::trunc);
        std::vector<SatelliteLine> lines;
        for (const auto& satellite : satellites_) {
            if (hasSite_ && SatelliteVisible(site_, satellite.second)) {
                lines.push_back({satellite.first, MotorAngle(site_, satellite.second)});
            }
        }
        TimelineInput picture;
        picture.motions = dish_.Motions();
        picture.messages = dish_.Messages();
        picture.zaps = marks_;
        picture.satellites = lines;
        picture.lnbs = lnbs_;
        for (const PassRecord& pass : passes_) picture.passes.push_back({pass.name, pass.time});
        picture.endTime = dish_.Now();
        picture.motor = !options_.fixedDish;
        svg << TimelineSvg(picture);
        transcript_.Out() << "\npicture written to " << options_.svgPath << "\n";
    }
    return imbalances_.empty();
}

}  // namespace hostsim
