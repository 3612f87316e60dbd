// The plug-in's cost next to the driver calls it makes, and the position
// store's growth. Prints one table and one "NAME ratio=R target=T" line per
// case; exits 1 when a ratio is over its target.
#include <windows.h>
#include <shlwapi.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostContract.h"
#include "HostTuneRequest.h"
#include "Measure.h"
#include "PluginLibrary.h"
#include "SatTunerPlugin.h"
#include "SimTuner.h"

using Microsoft::WRL::ComPtr;

namespace {

// Times plug-in operations against a reference and judges each pair by the ratio of their times.
// BenchData writes the input files and picks the data folder, and Bench makes plug-in objects and
// attaches them to one simulated tuner graph that the cases share. A case method sets up its
// objects, has bench::Interleaved time both sides and returns the figures with their limit as a
// Case, which main prints and checks. The folder choice is process-wide state, so it has to be
// made before the object it is meant for.
struct Case {
    const char* name;
    const char* pluginSide;
    const char* referenceSide;
    bench::Figures figures;
    // Highest ratio that still passes; a ratio equal to it is within the limit.
    double target;
};

// Data folders the substitute "VersionInfo.dll" beside us names: the plug-in
// object made while a folder is chosen keeps its files there.
class BenchData {
public:
    // The root's last part must stay the same as the prefix in Use, or the files written here and
    // the folder named to the plug-in part ways. A root left from an earlier run is simply used
    // again.
    BenchData() {
        char path[MAX_PATH] = {};
        GetEnvironmentVariableA("ProgramData", path, MAX_PATH);
        root_ = std::string(path) + "\\SatTunerBench";
        CreateDirectoryA(root_.c_str(), nullptr);
    }
    // RemoveDirectoryA removes only empty folders, so files go first, then their folder, then the
    // root. Names that don't exist just fail to delete. A new folder or a new kind of file must be
    // added to these lists, or it keeps the root from going away.
    ~BenchData() {
        for (const char* folder : {"large", "small", "settings", "trace"}) {
            const std::string dir = root_ + "\\" + folder;
            for (const char* file :
                 {"SatTunerPlugin.ini", "MotorPosition.ini", "MotorPosition.ini.new",
                  "SatTunerPlugin.log", "SatTunerPlugin.log.1"}) {
                DeleteFileA((dir + "\\" + file).c_str());
            }
            RemoveDirectoryA(dir.c_str());
        }
        RemoveDirectoryA(root_.c_str());
    }
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    std::string PositionFile(const std::string& folder) const {
        return root_ + "\\" + folder + "\\MotorPosition.ini";
    }

    // Sets an environment variable of the whole process, so the choice holds for objects made
    // later, until the next call.
    static void Use(const std::string& folder) {
        SetEnvironmentVariableA("SATTUNER_SIM_APPDATAPATH", ("SatTunerBench\\" + folder).c_str());
    }

    // A position file of count entries "Position <k>,<k mod 127 + 1>".
    void WritePositions(const std::string& folder, int count) const {
        // Key 0 holds the number of entries and the entries themselves start at key 1, the layout
        // that LoadKeyByKey also reads.
        std::string text = "[Position]\r\n0=" + std::to_string(count) + "\r\n";
        for (int k = 1; k <= count; ++k) {
            text += std::to_string(k) + "=Position " + std::to_string(k) + "," +
                    std::to_string((k - 1) % 127 + 1) + "\r\n";
        }
        WriteFileIn(folder, "MotorPosition.ini", text);
    }

    // The user's DiSEqC settings, repeats and pauses all off, and a motor
    // with its site, speed and satellites.
    void WriteSettings(const std::string& folder, bool trace = false) const {
        WriteFileIn(folder, "SatTunerPlugin.ini",
                    std::string("[DiSEqC]\r\nSwitchRepeats=0\r\nGotoRepeats=0\r\nPauseMs=0\r\n"
                                "[Motor]\r\nLatitude=52.52N\r\nLongitude=13.40E\r\n"
                                "DegreesPerSecond=1.8\r\n"
                                "[Satellites]\r\n1=19.2E\r\n2=13.0E\r\n3=28.2E\r\n4=0.8W\r\n") +
                        (trace ? "[Trace]\r\nFile=1\r\n" : ""));
    }

private:
    // Creates the folder before the file, since CreateFileA makes no folders. CREATE_ALWAYS
    // empties an older file, so a case that writes the same name again starts from exactly this
    // text.
    void WriteFileIn(const std::string& folder, const char* name, const std::string& text) const {
        const std::string dir = root_ + "\\" + folder;
        CreateDirectoryA(dir.c_str(), nullptr);
        HANDLE file = CreateFileA((dir + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }

    std::string root_;
};

// Keeps only a reference to the library, which must therefore outlive this object.
class Bench {
public:
    // The filter has to be in the graph under this exact name before an object is attached,
    // because the plug-in finds its tuner by that name.
    explicit Bench(const sim::PluginLibrary& library) : library_(library) {
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
    }

    // The returned pointer owns the object's reference. A caller that drops the result, as the
    // load cases do, times the creation and the release together.
    ComPtr<IBDAPlugin> NewPlugin() const {
        ComPtr<IBDAPlugin> plugin;
        library_.Create()(&contract::kCLSID_SatTunerPlugin, plugin.GetAddressOf());
        return plugin;
    }

    ComPtr<IBDAPlugin> AttachedPlugin() {
        ComPtr<IBDAPlugin> plugin = NewPlugin();
        // The result isn't tested: this call answers E_NOTIMPL when it succeeds, so a plain FAILED
        // check would reject a good attach.
        plugin->SetFilterGraph(&graph_, 0);
        return plugin;
    }

    // The returned interface holds a reference of its own. That is why callers may pass a
    // temporary plug-in pointer: the temporary goes at the end of the statement and the object
    // lives on through this one.
    static ComPtr<IDiseqcControl> Diseqc(IBDAPlugin* plugin) {
        ComPtr<IDiseqcControl> diseqc;
        plugin->QueryInterface(contract::kIID_IDiseqcControl,
                               reinterpret_cast<void**>(diseqc.GetAddressOf()));
        return diseqc;
    }

    // The pair of driver calls every request makes, made bare on the same pin.
    void BareRequest() {
        IKsPropertySet* driver = &tuner_.Driver();
        // The block starts as zeros with just the command byte set, and serves Get as both the
        // instance data and the output buffer.
        BYTE block[contract::kBlockSize] = {};
        block[contract::kCommandOffset] = static_cast<BYTE>(contract::kCommandDiseqc);
        DWORD support = 0;
        driver->QuerySupported(contract::kTunerExtSet, contract::kTunerExtProperty, &support);
        DWORD returned = 0;
        driver->Get(contract::kTunerExtSet, contract::kTunerExtProperty, block, sizeof block, block,
                    sizeof block, &returned);
    }

    // The simulated driver records its calls. Clearing the records between timed parts keeps them
    // from piling up over thousands of requests and weighing on later rounds.
    void DropRecords() { tuner_.Driver().ClearCalls(); }

    Case RawMessage() {
        auto diseqc = Diseqc(AttachedPlugin().Get());
        const BYTE message[] = {0xE0, 0x31, 0x6B, 0x01};
        // Each side runs 2000 calls in each of 15 rounds, so one call's share of the timer's
        // overhead is small. A limit of 1.5 lets the plug-in add at most half the time of the bare
        // driver calls.
        return {"raw_message", "SendDiseqcMessage, 4 bytes", "bare QuerySupported + Get",
                bench::Interleaved([&] { diseqc->SendDiseqcMessage(message, 4, 0, 0); },
                                   [&] { BareRequest(); }, 2000, 15, [&] { DropRecords(); }),
                1.5};
    }

    Case CommittedSwitch() {
        auto diseqc = Diseqc(AttachedPlugin().Get());
        return {"committed_switch", "SetSwitch type 3", "bare QuerySupported + Get",
                bench::Interleaved([&] { diseqc->SetSwitch(contract::kSwitchCommitted, 1); },
                                   [&] { BareRequest(); }, 2000, 15, [&] { DropRecords(); }),
                1.5};
    }

    Case Positioner() {
        auto diseqc = Diseqc(AttachedPlugin().Get());
        return {
            "positioner", "PositionerCommand 8", "bare QuerySupported + Get",
            bench::Interleaved([&] { diseqc->PositionerCommand(contract::kPositionerGoto, 1, 0); },
                               [&] { BareRequest(); }, 2000, 15, [&] { DropRecords(); }),
            1.5};
    }

    // What an unchanged tune needs, made bare: request and locator reads,
    // the five property reads, one value request.
    void BareTune(sim::HostTuneRequest& host) {
        // Takes every interface anew on each call and releases it at the end, so that reference
        // counting and queries are part of the reference cost.
        ITuneRequest* request = &host.request;
        ComPtr<ILocator> locator;
        request->get_Locator(locator.GetAddressOf());
        ComPtr<IDVBSLocator> satellite;
        locator->QueryInterface(__uuidof(IDVBSLocator),
                                reinterpret_cast<void**>(satellite.GetAddressOf()));
        LONG frequency = 0;
        LONG symbolRate = 0;
        Polarisation polarisation = BDA_POLARISATION_NOT_SET;
        locator->get_CarrierFrequency(&frequency);
        locator->get_SymbolRate(&symbolRate);
        satellite->get_SignalPolarisation(&polarisation);
        ComPtr<IComponents> components;
        request->get_Components(components.GetAddressOf());
        LONG count = 0;
        components->get_Count(&count);
        VARIANT index;
        VariantInit(&index);
        // The collection is asked with a VT_I4 index; 0 is its first component.
        V_VT(&index) = VT_I4;
        V_I4(&index) = 0;
        ComPtr<IComponent> component;
        components->get_Item(index, component.GetAddressOf());
        ComPtr<contract::HostTuneProperties> properties;
        component->QueryInterface(contract::kIID_ITuneProperties,
                                  reinterpret_cast<void**>(properties.GetAddressOf()));
        for (const wchar_t* name : {L"LNB.LowFrequency", L"LNB.HighFrequency", L"LNB.SwitchType",
                                    L"LNB.Index", L"Motor.Positon"}) {
            VARIANT key;
            VariantInit(&key);
            V_VT(&key) = VT_BSTR;
            // The key owns this string, and the VariantClear after the lookup frees it. The
            // allocation belongs to the measured work.
            V_BSTR(&key) = SysAllocString(name);
            ComPtr<contract::HostTuneProperty> property;
            properties->get_Property(key, property.GetAddressOf());
            VariantClear(&key);
            VARIANT value;
            VariantInit(&value);
            // A name the host doesn't know leaves the pointer null; the value then stays VT_EMPTY,
            // which is fine to clear.
            if (property) property->get_Value(&value);
            VariantClear(&value);
        }
        BareRequest();
    }

    // With the settings file there: checking it must cost no read per tune.
    Case UnchangedTune(const BenchData& data) {
        data.WriteSettings("settings");
        // Chosen before the object is made, as the object keeps the folder that is current at that
        // moment.
        BenchData::Use("settings");
        auto plugin = AttachedPlugin();
        sim::HostTuneRequest host;
        host.Set(11362000, 22000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 3, 1, 0);
        plugin->Tune(&host.request);  // the first one selects the switch
        auto figures = bench::Interleaved([&] { plugin->Tune(&host.request); },
                                          [&] { BareTune(host); }, 500, 15,
                                          [&] {
                                              DropRecords();
                                              // The request's component also keeps track of what
                                              // it handed out, so it is emptied along with the
                                              // driver's records, outside the timed parts.
                                              host.component.ForgetHandedOut();
                                          });
        return {"unchanged_tune", "Tune of a request equal to the last",
                "its locator and property reads and value request, bare", figures, 1.5};
    }

    // A tune that changes the switch port, so that it sends the switch
    // message: with the trace on (its call, the value request and the
    // switch message go to the log, which rolls over now and then) next to
    // the same tunes of an object without the trace.
    Case TracedSwitchTune(const BenchData& data) {
        data.WriteSettings("trace", true);
        data.WriteSettings("settings");
        // The two objects differ only in the folder that is current when each is made, so each Use
        // must stay directly ahead of its own AttachedPlugin.
        BenchData::Use("trace");
        auto traced = AttachedPlugin();
        BenchData::Use("settings");
        auto plain = AttachedPlugin();
        sim::HostTuneRequest ports[2];
        for (LONG port = 0; port < 2; ++port) {
            ports[port].Set(11362000, 22000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 3,
                            port + 1, 0);
        }
        // Each object has its own counter, flipped before use, so its ports run 1, 0, 1, 0 and no
        // tune equals the one before. With one shared counter the warm-up, which calls the sides
        // in turn, would hand each object the same port every time.
        size_t tracedNext = 0;
        size_t plainNext = 0;
        auto figures =
            bench::Interleaved([&] { traced->Tune(&ports[tracedNext ^= 1].request); },
                               [&] { plain->Tune(&ports[plainNext ^= 1].request); }, 500, 15,
                               [&] {
                                   DropRecords();
                                   for (sim::HostTuneRequest& host : ports)
                                       host.component.ForgetHandedOut();
                               });
        return {"traced_switch_tune", "Tune sending a switch message, trace on",
                "the same tunes, trace off", figures, 2.0};
    }

    // Plug-in side: the large store; reference side: the small one.
    Case StoreLoad(const BenchData& data) {
        data.WritePositions("large", 1000);
        data.WritePositions("small", 100);
        auto figures = bench::Interleaved(
            [&] {
                // Chosen inside the work because the sides alternate, call by call in the warm-up
                // and then round by round. Both sides pay for it alike.
                BenchData::Use("large");
                NewPlugin();
            },
            [&] {
                BenchData::Use("small");
                NewPlugin();
            },
            5, 11);
        // Ten times the entries should cost about ten times as long when loading grows linearly,
        // and 12 leaves some room. Quadratic growth would come near 100 and fail.
        return {"store_load", "new object over 1,000 positions", "the same over 100", figures, 12};
    }

    // The list read key by key, as a loader without the one read would:
    // the count, then each entry into 260 bytes, split at its comma.
    static size_t LoadKeyByKey(const std::string& path) {
        // Adds up the positioner numbers instead of counting entries, so the result depends on
        // each value read. The 1,000 entries of WritePositions give 7 * 8128 + 6216 = 63112. A
        // missing file gives 0.
        size_t loaded = 0;
        if (!PathFileExistsA(path.c_str())) return loaded;
        const int count = static_cast<int>(GetPrivateProfileIntA("Position", "0", 0, path.c_str()));
        for (int k = 1; k <= count && k <= 10000; ++k) {
            char key[16];
            snprintf(key, sizeof key, "%d", k);
            char value[MAX_PATH] = {};
            GetPrivateProfileStringA("Position", key, "", value, MAX_PATH, path.c_str());
            // Splits at the first comma; an entry without one adds nothing.
            const char* comma = strchr(value, ',');
            loaded += comma ? static_cast<size_t>(StrToIntA(comma + 1)) : 0;
        }
        return loaded;
    }

    Case StoreLoadPerKey(const BenchData& data) {
        data.WritePositions("large", 1000);
        const std::string path = data.PositionFile("large");
        // Set once outside the timed work, since both sides use the same file.
        BenchData::Use("large");
        size_t sink = 0;
        auto figures =
            bench::Interleaved([&] { NewPlugin(); }, [&] { sink += LoadKeyByKey(path); }, 2, 11);
        // The numbers written are all at least 1, so a sum of 0 means the reference did no reading
        // and its time says nothing.
        if (sink == 0) fprintf(stderr, "store_load_per_key: nothing was read key by key\n");
        // Here the limit is below 1: creating the object may take at most a tenth of the key by
        // key time.
        return {"store_load_per_key", "new object over 1,000 positions",
                "the same file read key by key, bare", figures, 0.1};
    }

    // Objects over 1,000 and over 100 stored positions, attached to the tuner.
    std::pair<ComPtr<IDiseqcControl>, ComPtr<IDiseqcControl>> Stores(const BenchData& data) {
        data.WritePositions("large", 1000);
        data.WritePositions("small", 100);
        // Both objects stay alive together, each tied to the folder that was current when it was
        // made.
        BenchData::Use("large");
        auto large = Diseqc(AttachedPlugin().Get());
        BenchData::Use("small");
        auto small = Diseqc(AttachedPlugin().Get());
        return {large, small};
    }

    // Storing again under the first name: the whole list is searched and
    // the file rewritten.
    Case Store(const BenchData& data) {
        auto [large, small] = Stores(data);
        // The name is already in both lists, so storing it replaces an entry and the sizes stay at
        // 1,000 and 100 through all rounds.
        auto figures = bench::Interleaved([&] { large->StorePosition("Position 1"); },
                                          [&] { small->StorePosition("Position 1"); }, 20, 11,
                                          [&] { DropRecords(); });
        return {"store", "StorePosition with 1,000 stored", "the same with 100", figures, 12};
    }

    Case Lookup(const BenchData& data) {
        auto [large, small] = Stores(data);
        LONG number = 0;
        auto figures =
            bench::Interleaved([&] { large->FindPosition("Position 1000", &number); },
                               [&] { small->FindPosition("Position 100", &number); }, 2000, 15);
        return {"lookup", "FindPosition of the last of 1,000", "the last of 100", figures, 12};
    }

private:
    const sim::PluginLibrary& library_;
    sim::FakeGraph graph_;
    sim::SimTunerFilter tuner_;
};

}  // namespace

// Exits with 2 when the plug-in can't be loaded, which keeps that apart from the 1 of a ratio over
// its limit.
int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? std::string(argv[1]) : sim::ProgramFolder() + "SatTunerPlugin.dll";
    // Declared first and so destroyed last: the plug-in must stay loaded while the cases use its
    // objects, and those are gone when each case returns.
    sim::PluginLibrary library(path);
    if (!library.Loaded()) {
        fprintf(stderr, "cannot load the plug-in from %s\n", path.c_str());
        return 2;
    }
    BenchData data;
    Bench bench(library);
    // A braced list is evaluated from left to right, so each case finishes before the next begins.
    // The order matters because cases rewrite the same folders and change the current one.
    std::vector<Case> cases = {bench.RawMessage(),
                               bench.CommittedSwitch(),
                               bench.Positioner(),
                               bench.UnchangedTune(data),
                               bench.TracedSwitchTune(data),
                               bench.StoreLoad(data),
                               bench.StoreLoadPerKey(data),
                               bench.Store(data),
                               bench.Lookup(data)};
    bool within = true;
    printf("%-19s %12s %12s %8s %7s  %s\n", "case", "plug-in us", "reference us", "ratio", "target",
           "plug-in side / reference side");
    for (const Case& c : cases) {
        printf("%-19s %12.3f %12.3f %8.2f %7.1f  %s / %s\n", c.name, c.figures.pluginMicros,
               c.figures.referenceMicros, c.figures.Ratio(), c.target, c.pluginSide,
               c.referenceSide);
    }
    for (const Case& c : cases) {
        printf("%s ratio=%.2f target=%.1f\n", c.name, c.figures.Ratio(), c.target);
        // Compares the unrounded ratio: 1.504 against 1.5 prints as 1.50 and still fails. The line
        // is printed before the test, so a failed case doesn't hide the later ones.
        within = within && c.figures.Ratio() <= c.target;
    }
    return within ? 0 : 1;
}
