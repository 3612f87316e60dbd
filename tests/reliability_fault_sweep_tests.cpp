// Every entry operation, run once to count the calls it makes on the graph,
// the tuner, its pins and driver and the host's tune request; then once per
// call with that one call failing (E_FAIL and ERROR_NOT_READY), and once per
// call with it succeeding but handing out a null pointer. Each run: the
// operation's result is the failing call's code where the plug-in passes it
// on, or the code of the step it stopped at; every fake is back at its count;
// no file changed unless the operation got as far as writing it; and the
// object still works.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FolderSnapshot.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using sim::CallJournal;
using support::ComPtr;

constexpr auto& kPositionFile = contract::kPositionFile;
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,1\r\n2=Hotbird,2\r\n";
const HRESULT kNotReady = HRESULT_FROM_WIN32(ERROR_NOT_READY);

// Stand-ins in the table of expected results (no call ever answers these).
constexpr HRESULT kInjected = 0x7FFF0001;  // the failing call's own code
constexpr HRESULT kAsUsual = 0x7FFF0002;   // what the operation answers without faults

// What one failing or pointer-less call makes of the operation.
struct CallRule {
    const char* call;  // the end of "Object.Method" in the journal
    HRESULT onFailure;
    HRESULT onNullOut;
};

// The link to the driver, then the driver's two calls. A link that
// "succeeds" without a filter or property set ends the operation with that
// success code.
const CallRule kLinkRules[] = {
    {"Graph.FindFilterByName", kInjected, S_OK},
    {"Tuner.EnumPins", kInjected, E_FAIL},
    {".Next", E_FAIL, E_FAIL},  // the search ends: no input pin
    {".QueryDirection", E_FAIL, kAsUsual},
    {"Pin0.QueryInterface", kInjected, S_OK},
};
const CallRule kDriverRules[] = {
    {"Driver.QuerySupported", kInjected, kAsUsual},
    {"Driver.Get", kInjected, kAsUsual},
};
// A tune request: the host's objects, and the driver requests whose
// failures the channel change goes on past.
const CallRule kTuneRules[] = {
    {"Request.get_Locator", kInjected, E_NOINTERFACE},
    {"Locator.QueryInterface", E_NOINTERFACE, E_NOINTERFACE},
    {"Locator.get_CarrierFrequency", kInjected, kAsUsual},
    {"Locator.get_SymbolRate", kAsUsual, kAsUsual},
    {"Locator.get_SignalPolarisation", kAsUsual, kAsUsual},
    {"Request.get_Components", E_INVALIDARG, E_INVALIDARG},
    {"Components.get_Count", E_INVALIDARG, kAsUsual},
    {"Components.get_Item", kInjected, E_INVALIDARG},
    {"Component.QueryInterface", E_INVALIDARG, E_INVALIDARG},
    {"Component.get_Property", kInjected, E_POINTER},
    {".get_Value", kInjected, kAsUsual},
    {"Driver.QuerySupported", kAsUsual, kAsUsual},
    {"Driver.Get", kAsUsual, kAsUsual},
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The plug-in, the simulated tuner in a graph, a host tune request and a
// data folder, all new for each run.
struct Rig {
    Rig() {
        data.Write(kPositionFile, kPositions);
        graph.AddFilter(&tuner, contract::kTunerFilterName);
    }
    ~Rig() {
        diseqc.Reset();
        plugin.Reset();
    }

    void Create() {
        ASSERT_EQ(support::PluginModule::Instance().Create()(&contract::kCLSID_SatTunerPlugin,
                                                             plugin.GetAddressOf()),
                  S_OK);
        diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
    }
    void Attach() { ASSERT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL); }
    void Link() {
        const BYTE halt[] = {0xE0, 0x31, 0x60};
        ASSERT_EQ(diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0), S_OK);
    }

    // Every count a fake keeps, by name.
    std::map<std::string, LONG> Counts() const {
        std::map<std::string, LONG> counts = {
            {"graph", graph.RefCount()},
            {"tuner", tuner.RefCount()},
            {"pins and enumerators",
             tuner.OutstandingReferences() -
                 const_cast<sim::SimTunerFilter&>(tuner).Driver().RefCount()},
            {"driver", const_cast<sim::SimTunerFilter&>(tuner).Driver().RefCount()},
            {"request", host.request.RefCount()},
            {"locator", host.locator.RefCount()},
            {"components", host.components.RefCount()},
            {"component", host.component.RefCount()},
            {"properties handed out", host.component.OutstandingReferences()},
        };
        return counts;
    }

    support::TestDataFolder data;
    sim::SimTunerFilter tuner;  // outlives the graph, which holds it
    sim::FakeGraph graph;
    sim::HostTuneRequest host;
    ComPtr<IBDAPlugin> plugin;
    ComPtr<IDiseqcControl> diseqc;
};

std::string Describe(const std::map<std::string, LONG>& counts) {
    std::string text;
    for (const auto& entry : counts) text += entry.first + "=" + std::to_string(entry.second) + " ";
    return text;
}

struct Operation {
    const char* name;
    std::function<void(Rig&)> prepare;  // the state the operation starts from
    std::function<HRESULT(Rig&)> run;
    HRESULT usual;                       // its result without faults
    std::vector<const CallRule*> rules;  // what each call it makes stands for
    std::vector<const char*> writes;     // files it writes once it gets that far
};

std::vector<const CallRule*> Rules(std::initializer_list<std::pair<const CallRule*, size_t>> sets) {
    std::vector<const CallRule*> rules;
    for (const auto& set : sets) {
        for (size_t i = 0; i < set.second; ++i) rules.push_back(set.first + i);
    }
    return rules;
}

const std::vector<const CallRule*> kDriverOperation =
    Rules({{kLinkRules, std::size(kLinkRules)}, {kDriverRules, std::size(kDriverRules)}});
const std::vector<const CallRule*> kTuneOperation =
    Rules({{kLinkRules, std::size(kLinkRules)}, {kTuneRules, std::size(kTuneRules)}});

void Created(Rig& rig) { rig.Create(); }
void Attached(Rig& rig) {
    rig.Create();
    rig.Attach();
}

// Linked once and remembering motor position 1, then detached and attached
// again: the next request links anew, selects the vertical input on port 2
// and drives the dish to position 2, so one request reaches every call.
void ReadyForAChannelChange(Rig& rig) {
    rig.Create();
    rig.Attach();
    rig.host.Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 3, 1, 1);
    ASSERT_EQ(rig.plugin->Tune(&rig.host.request), S_OK);
    ASSERT_EQ(rig.plugin->ReleaseFilterGraph(), E_NOTIMPL);
    rig.Attach();
    rig.host.Set(12188000, 27500000, BDA_POLARISATION_LINEAR_V, 9750000, 10600000, 3, 2, 2);
}

std::vector<Operation> Operations() {
    static const BYTE kGoto1[] = {0xE0, 0x31, 0x6B, 0x01};
    return {
        {"CreateBDAPlugin",
         [](Rig&) {},
         [](Rig& rig) {
             const HRESULT hr = support::PluginModule::Instance().Create()(
                 &contract::kCLSID_SatTunerPlugin, rig.plugin.GetAddressOf());
             rig.diseqc = support::DiseqcOf(rig.plugin.Get());
             return hr;
         },
         S_OK,
         {},
         {}},
        {"RegisterPlugin",
         Created,
         [](Rig& rig) { return rig.plugin->RegisterPlugin(); },
         S_OK,
         {},
         {"Plugins", "Plugins\\plugins.ini"}},
        {"SetFilterGraph",
         Created,
         [](Rig& rig) { return rig.plugin->SetFilterGraph(&rig.graph, 0); },
         E_NOTIMPL,
         {},
         {}},
        {"ReleaseFilterGraph",
         [](Rig& rig) {
             Attached(rig);
             rig.Link();
         },
         [](Rig& rig) { return rig.plugin->ReleaseFilterGraph(); },
         E_NOTIMPL,
         {},
         {}},
        {"Tune",
         ReadyForAChannelChange,
         [](Rig& rig) { return rig.plugin->Tune(&rig.host.request); },
         S_OK,
         kTuneOperation,
         {}},
        {"SetSwitch",
         Attached,
         [](Rig& rig) { return rig.diseqc->SetSwitch(contract::kSwitchCommitted, 1); },
         S_OK,
         kDriverOperation,
         {}},
        {"SendDiseqcMessage",
         Attached,
         [](Rig& rig) { return rig.diseqc->SendDiseqcMessage(kGoto1, sizeof kGoto1, 0, 0); },
         S_OK,
         kDriverOperation,
         {}},
        {"PositionerCommand",
         Attached,
         [](Rig& rig) {
             return rig.diseqc->PositionerCommand(contract::kPositionerDriveEast, 10, 0);
         },
         S_OK,
         kDriverOperation,
         {}},
        {"GetPositionCount",
         Attached,
         [](Rig& rig) {
             LONG count = 0;
             const HRESULT hr = rig.diseqc->GetPositionCount(&count);
             return count == 2 ? hr : E_UNEXPECTED;
         },
         S_OK,
         {},
         {}},
        {"GetPositionName",
         Attached,
         [](Rig& rig) {
             char name[MAX_PATH];
             const HRESULT hr = rig.diseqc->GetPositionName(1, name, MAX_PATH);
             return std::string(name) == "Hotbird" ? hr : E_UNEXPECTED;
         },
         S_OK,
         {},
         {}},
        {"FindPosition",
         Attached,
         [](Rig& rig) {
             LONG number = 0;
             const HRESULT hr = rig.diseqc->FindPosition("hotbird", &number);
             return number == 2 ? hr : E_UNEXPECTED;
         },
         S_OK,
         {},
         {}},
        {"GotoPosition",
         Attached,
         [](Rig& rig) { return rig.diseqc->GotoPosition(2); },
         S_OK,
         kDriverOperation,
         {}},
        {"GotoPositionByName",
         Attached,
         [](Rig& rig) { return rig.diseqc->GotoPositionByName("ASTRA"); },
         S_OK,
         kDriverOperation,
         {}},
        {"StorePosition (new name)",
         Attached,
         [](Rig& rig) { return rig.diseqc->StorePosition("Thor"); },
         S_OK,
         kDriverOperation,
         {kPositionFile}},
        {"StorePosition (known name)",
         Attached,
         [](Rig& rig) { return rig.diseqc->StorePosition("hotbird"); },
         S_OK,
         kDriverOperation,
         {kPositionFile}},
    };
}

enum class Fault { None, Fails, NullOut };

struct FaultAt {
    Fault fault = Fault::None;
    int index = -1;
    HRESULT code = S_OK;
};

// What the operation must answer for one fault at one call.
HRESULT Expected(const Operation& op, const std::string& call, const FaultAt& at, bool* known) {
    *known = false;
    for (const CallRule* rule : op.rules) {
        if (!EndsWith(call, rule->call)) continue;
        *known = true;
        const HRESULT expected = at.fault == Fault::Fails ? rule->onFailure : rule->onNullOut;
        if (expected == kInjected) return at.code;
        if (expected == kAsUsual) return op.usual;
        return expected;
    }
    return op.usual;
}

// One run of op with at most one fault; returns the calls it made.
std::vector<std::string> RunOnce(const Operation& op, const FaultAt& at,
                                 const std::vector<std::string>& counted) {
    Rig rig;
    const std::map<std::string, LONG> baseline = rig.Counts();
    op.prepare(rig);
    if (testing::Test::HasFatalFailure()) return {};
    const std::map<std::string, LONG> before = rig.Counts();
    const support::FolderSnapshot files = support::SnapshotOf(rig.data.Path());
    rig.tuner.Driver().ClearCalls();

    CallJournal& journal = CallJournal::Instance();
    journal.Reset();
    if (at.fault == Fault::Fails) journal.FailCall(at.index, at.code);
    if (at.fault == Fault::NullOut) journal.NullOutCall(at.index);
    const HRESULT result = op.run(rig);
    std::vector<std::string> calls = journal.Calls();
    journal.Reset();

    HRESULT expected = op.usual;
    if (at.fault != Fault::None) {
        bool known = false;
        expected = Expected(op, counted[static_cast<size_t>(at.index)], at, &known);
        EXPECT_TRUE(known || op.rules.empty())
            << "no rule for call " << counted[static_cast<size_t>(at.index)];
    }
    EXPECT_EQ(result, expected);

    // Whatever the operation obtained on its way is let go again; only the
    // graph and the driver link may stay held by the object.
    std::map<std::string, LONG> now = rig.Counts();
    for (const char* held : {"graph", "driver"}) {
        now.erase(held);
    }
    std::map<std::string, LONG> was = before;
    for (const char* held : {"graph", "driver"}) {
        was.erase(held);
    }
    EXPECT_EQ(Describe(now), Describe(was));

    const support::FolderSnapshot after = support::SnapshotOf(rig.data.Path());
    if (SUCCEEDED(result) && !op.writes.empty()) {
        EXPECT_TRUE(support::SameExcept(
            files, after, {op.writes[0], op.writes.size() > 1 ? op.writes[1] : op.writes[0]}))
            << support::DifferencesOf(files, after);
        EXPECT_NE(support::DifferencesOf(files, after), "") << "the write was left out";
    } else {
        EXPECT_EQ(support::DifferencesOf(files, after), "");
    }

    // Still usable: attach again (a detach may have been the operation) and
    // send a message.
    if (rig.plugin) {
        rig.Attach();
        rig.tuner.Driver().ClearCalls();
        const BYTE halt[] = {0xE0, 0x31, 0x60};
        EXPECT_EQ(rig.diseqc->SendDiseqcMessage(halt, sizeof halt, 0, 0), S_OK);
        const std::vector<sim::DriverBlock> sent = rig.tuner.Driver().SentBlocks();
        EXPECT_TRUE(sent.size() == 1 && sent[0].messageLength == 3 && sent[0].message[2] == 0x60)
            << "the object did not recover";
        rig.diseqc.Reset();
        EXPECT_EQ(rig.plugin.Detach()->Release(), 0u);
    } else {
        ADD_FAILURE() << "no object";
    }
    journal.Reset();
    EXPECT_EQ(Describe(rig.Counts()), Describe(baseline)) << "after the object was released";
    return calls;
}

TEST(FaultSweep, EveryOperationSurvivesEveryFailingCall) {
    int operations = 0;
    int callsSwept = 0;
    int runs = 0;
    for (const Operation& op : Operations()) {
        SCOPED_TRACE(op.name);
        const std::vector<std::string> counted = RunOnce(op, FaultAt{}, {});
        if (HasFailure()) return;
        ++operations;
        ++runs;
        if (!op.rules.empty()) {
            ASSERT_FALSE(counted.empty()) << "the operation made no call to sweep";
        } else {
            EXPECT_TRUE(counted.empty()) << counted.front();
        }
        for (size_t i = 0; i < counted.size(); ++i) {
            for (const FaultAt& at : {FaultAt{Fault::Fails, static_cast<int>(i), E_FAIL},
                                      FaultAt{Fault::Fails, static_cast<int>(i), kNotReady},
                                      FaultAt{Fault::NullOut, static_cast<int>(i), S_OK}}) {
                SCOPED_TRACE(
                    testing::Message()
                    << "call " << i << " " << counted[i]
                    << (at.fault == Fault::NullOut ? " gives a null pointer" : " fails with ")
                    << std::hex << (at.fault == Fault::Fails ? at.code : 0));
                RunOnce(op, at, counted);
                ++runs;
                if (HasFailure()) return;  // one clear report, not hundreds
            }
        }
        callsSwept += static_cast<int>(counted.size());
        printf("  %-28s %2zu calls\n", op.name, counted.size());
    }
    printf("  %d operations, %d calls swept, %d runs\n", operations, callsSwept, runs);
}

}  // namespace
