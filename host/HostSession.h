// The host's side of a run: loads the plug-in, builds Wine's filter graph
// with the simulated tuner, plays the scenario's steps as host calls and
// reports every call, every block and what the dish made of it.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DishModel.h"
#include "PluginLibrary.h"
#include "Scenario.h"
#include "SimTuner.h"
#include "SvgWriter.h"
#include "Transcript.h"
#include "UsalsAngle.h"
#include "ZapSummary.h"

namespace hostsim {

struct SessionOptions {
    std::string pluginPath;  // full path of the plug-in DLL
    std::string dataFolder;  // where the plug-in keeps its files
    std::string toolPath;    // SatTunerTool.exe, whose check follows each settings file
    std::string svgPath;     // "" for no picture
    bool fixedDish = false;  // nothing turns the dish: the card's input is the switch's alone
};

class HostSession {
public:
    HostSession(const SessionOptions& options, Transcript& transcript);
    ~HostSession();
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Loads and creates the plug-in, names and registers it, attaches the
    // graph. False when there is no plug-in to play against.
    bool Start();
    // False when a restart left no plug-in to play against.
    bool Play(const Step& step);
    // Lets go of the plug-in and the graphs, then prints the zap summary and
    // the files. False when a simulated object was left with references.
    bool Finish();

    const sim::DishModel& Dish() const { return dish_; }
    const std::vector<ZapRecord>& Zaps() const { return zaps_; }

private:
    // The [Switch] section of the settings file, as the plug-in is to read it.
    struct SwitchSettings {
        bool uncommitted = false;     // Uncommitted=1: an uncommitted switch in the cable
        bool committed = true;        // Committed=0: the uncommitted switch alone
        bool committedFirst = false;  // Order=CommittedFirst
    };

    // A simulated tuner filter and the graph it was put into.
    struct Tuner {
        explicit Tuner(bool withDriver);
        sim::SimTunerFilter filter;
    };

    // Requests the drivers carried out, and those they answered with failure
    // (after carrying them out, or instead).
    struct DriverCount {
        int carriedOut = 0;
        int refused = 0;
    };

    // The session's life (HostSession.cpp).
    // The host's start-up, under the stage heading "start" or "restart".
    bool Open(const std::string& stage);
    // The host lets go of the plug-in and its graphs; false when the object
    // outlives it (what: how the imbalance is named).
    bool Close(const std::string& what);
    void Restart(const Step& step);
    bool Attach(GraphKind kind);
    void AttachStep(const Step& step);

    // The equipment and the session's settings (HostEquipment.cpp).
    void SetSite(const Step& step);
    void SetDishSpeed(const Step& step);
    void SetDishStep(const Step& step);
    void SetDishAngle(const Step& step);
    void NameSatellite(const Step& step);
    void NameLnb(const Step& step);
    void SetSwitchModel(const Step& step);
    void SetLockWait(const Step& step);
    void StartPass(const Step& step);
    void Wait(const Step& step);
    void SettleDishes();

    // The host's calls to the plug-in (HostCalls.cpp).
    void PutName(const Step& step);
    void RegisterPlugin(const Step& step);
    void ReleaseGraph(const Step& step);
    void SetSwitch(const Step& step);
    void SendRaw(const Step& step);
    void PositionerStep(const Step& step);
    void Positioner(ULONG command, BYTE first, BYTE second);
    void GotoX(const Step& step);
    void StorePosition(const Step& step);
    void GotoByName(const Step& step);
    void GotoPosition(const Step& step);
    void FindPosition(const Step& step);
    void List(const Step& step);
    void GetCapability(const Step& step);

    // The drivers (HostDriver.cpp).
    void SetDriverFailure(const Step& step);
    // The drivers' failures as the scenario set them, on one driver.
    void SetUpDriver(sim::SimDriver& driver) const;
    // Blocks and refusals the drivers saw since the last call, in order.
    // mirror: the resending host's dish gets the same blocks.
    // The equipment gets the blocks the drivers carried out here, in order,
    // each after the pause the plug-in made before it.
    DriverCount ReportDriver(std::vector<BlockReport>* reports = nullptr, bool mirror = true);
    // The pause the plug-in made before a request at atMs, the one before
    // came at lastMs (< 0: none in this step): the scenario's PauseMs when the
    // gap holds it, so that the simulated clock stays the same from run to run.
    double PauseBefore(double atMs, double lastMs) const;

    // A zap: the tune request and what the card then receives (HostZap.cpp).
    void Tune(const Step& step);
    void MarkInputs(const Step& step, const ZapRecord& zap, ZapMark& mark) const;

    // The same zap from a host that resends everything (ResendingHost.cpp).
    void PlayResending(const Step& step, const std::vector<BlockReport>& reports, ZapCost& cost);

    // The plug-in's files (HostFiles.cpp).
    void WriteSettings(const Step& step);
    void PrintFile(const std::string& title, const std::string& relative);
    void PrintFiles();

    // What the equipment does, in words (HostReception.cpp).
    // Where each motor position puts the dish for what a channel needs: the
    // positioner's stored slots, and the satellites of the plug-in's settings.
    std::map<int, double> NeededSlots() const;
    std::string Where(const sim::DishAnswer& answer) const;
    std::string SatelliteAt(double angle) const;
    std::string DishSummary() const;
    // The name of the LNB the card reaches now; "" when none is named there.
    std::string LnbNow() const;
    // The switches' part of CardSummary.
    std::string SwitchSummary() const;
    // The satellite at an angle, or the angle.
    std::string NameOf(double angle) const;
    // What the card's input receives now: dish, switch input, selectors.
    std::string CardSummary() const;

    // The run's picture (HostPicture.cpp).
    void DrawPicture();

    SessionOptions options_;
    Transcript& transcript_;
    std::unique_ptr<sim::PluginLibrary> library_;
    // DLLs that stay loaded under an object that outlived its host.
    std::vector<std::unique_ptr<sim::PluginLibrary>> heldLibraries_;
    Microsoft::WRL::ComPtr<IBDAPlugin> plugin_;
    Microsoft::WRL::ComPtr<IDiseqcControl> diseqc_;

    // Filters outlive the graphs that hold them.
    std::vector<std::unique_ptr<Tuner>> tuners_;
    std::vector<Microsoft::WRL::ComPtr<IFilterGraph>> graphs_;
    std::map<std::string, HRESULT> driverFailures_;
    HRESULT failureAfterBus_ = S_OK;  // Get's failure once its block was carried out

    sim::DishModel dish_;
    sim::DishModel resending_;  // the same dish, driven by a host that resends everything
    double pauseMs_ = 0;        // the pause of the settings file, as the plug-in reads it
    bool motorWaits_ = false;   // the settings file gives the dish's speed: tunes may wait
    std::map<int, double> settingSatellites_;  // [Satellites]: motor position, longitude
    bool settingsSendAngles_ = true;           // Usals is not 0
    double lockWaitSeconds_ = -1;              // the host's wait for lock (-1: none)
    bool hasSite_ = false;
    Site site_;
    std::map<std::string, double> satellites_;
    SwitchSettings switchSettings_;
    // The LNBs by (uncommitted input, committed port): (-1, port) on a
    // committed switch alone, (input, -1) straight on an uncommitted input.
    std::map<std::pair<int, int>, std::string> lnbs_;
    std::vector<ZapRecord> zaps_;
    int restartLine_ = 0;  // the restart the next zap follows (0: none)
    std::vector<PassRecord> passes_;
    std::vector<ZapMark> marks_;
    std::vector<std::string> imbalances_;
    bool open_ = false;  // a plug-in object stands ready to play against
};

}  // namespace hostsim
