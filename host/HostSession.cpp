// The session's life: the host loads the plug-in, creates, names, registers
// and attaches it as at start-up, restarts it, and closes at the end.
#include "HostSession.h"

#include <uuids.h>

#include "HostContract.h"
#include "HostText.h"
#include "ResultNames.h"
#include "TextFormat.h"

using Microsoft::WRL::ComPtr;

namespace hostsim {

namespace {

using sim::Format;

constexpr wchar_t kHostName[] = L"Host simulator";

// Counts on over the whole process, across restarts too, so each tuner has its own name (Tuner0,
// Tuner1 and so on) in the list of references left.
int nextTuner = 0;

}  // namespace

HostSession::Tuner::Tuner(bool withDriver)
    : filter(std::vector<sim::PinConfig>{sim::PinConfig{PINDIR_INPUT, withDriver, L"Input"}},
             "Tuner" + std::to_string(nextTuner++)) {}

HostSession::HostSession(const SessionOptions& options, Transcript& transcript)
    : options_(options), transcript_(transcript) {}

// Left to the members' own order, the graphs and tuners would go before the plug-in. Here the
// interfaces go first, while library_ still keeps the DLL loaded. This matters when Start fails,
// as Finish is not called then.
HostSession::~HostSession() {
    diseqc_.Reset();
    plugin_.Reset();
    graphs_.clear();
}

bool HostSession::Start() { return Open("start"); }

bool HostSession::Open(const std::string& stage) {
    open_ = false;
    transcript_.Stage(stage, "LoadLibrary " + options_.pluginPath);
    library_ = std::make_unique<sim::PluginLibrary>(options_.pluginPath);
    // Read straight after the load, before a later call can overwrite it; used only when there is
    // no module handle.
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
    // The interface holds a reference of its own on the plug-in, which Close has to drop before it
    // reads the count.
    plugin_->QueryInterface(contract::kIID_IDiseqcControl,
                            reinterpret_cast<void**>(diseqc_.GetAddressOf()));
    transcript_.Note(diseqc_ ? "QueryInterface IDiseqcControl -> S_OK"
                             : "QueryInterface IDiseqcControl -> no interface");
    if (!diseqc_) return false;

    Step naming;
    naming.op = Op::Name;
    naming.name = Narrow(kHostName);
    transcript_.Stage(stage, "name the plug-in");
    // While open_ is false, Play returns before it reports the driver and settles the dish, so it
    // is set for the naming step already. Attach then decides its final value.
    open_ = true;
    Play(naming);
    transcript_.Stage(stage, "register the plug-in");
    transcript_.Call("RegisterPlugin", plugin_->RegisterPlugin(), "(writes Plugins\\plugins.ini)");
    transcript_.Stage(stage, "attach Wine's filter graph with the simulated tuner");
    open_ = Attach(GraphKind::WithTuner);
    return open_;
}

// True means that the object is gone. diseqc_ is reset before the count is read, or the last
// Release would answer at least 1. Without a plug-in, as after a restart that could not load it,
// only the graphs go and the answer is true.
bool HostSession::Close(const std::string& what) {
    bool released = true;
    if (plugin_) {
        transcript_.Call("ReleaseFilterGraph", plugin_->ReleaseFilterGraph());
        diseqc_.Reset();
        // Detach gives up the pointer without releasing it, so this is the one Release and its
        // count can be read.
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
void HostSession::Restart(const Step& step) {
    transcript_.Note(
        "the host closes and starts again; the dish, the switch and the files stay as they are");
    // Unloading the DLL under a living object would leave that object's code unmapped. In that
    // case the library moves to heldLibraries_, which frees library_ for Open.
    if (Close(Format("line %d: the plug-in object before the restart", step.line))) {
        library_.reset();
        transcript_.Note("FreeLibrary");
    } else {
        heldLibraries_.push_back(std::move(library_));
        transcript_.Note("the DLL stays loaded: the plug-in object still lives");
    }
    // The next Tune copies this into its record and sets it back to 0. Open's result reaches Play
    // through open_.
    restartLine_ = step.line;
    Open("restart");
}

// Needs plugin_ to be set. False only when no graph could be made: a failed AddFilter or
// SetFilterGraph shows in the transcript alone.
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
        // Each tuner has its own heap block, so a filter's address holds when the vector grows
        // while a graph points to it.
        tuners_.push_back(std::make_unique<Tuner>(kind == GraphKind::WithTuner));
        sim::SimTunerFilter& filter = tuners_.back()->filter;
        // The scenario's failures have to be on the new driver before the plug-in gets the graph
        // and can call it.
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

void HostSession::AttachStep(const Step& step) { Attach(step.graph); }

bool HostSession::Finish() {
    transcript_.Stage("end", "the host closes");
    Close("the plug-in object");
    // Checked after Close, once the session has let go of the plug-in and the graphs. tuners_ owns
    // the filters and keeps those of earlier attaches and restarts, so the check covers the whole
    // run and 0 is the count expected of each.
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
    PrintFiles();
    if (!options_.svgPath.empty()) DrawPicture();
    return imbalances_.empty();
}

}  // namespace hostsim
