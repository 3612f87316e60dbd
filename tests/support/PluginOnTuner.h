// A plug-in as a host holds one: made through the DLL over a data folder of
// the test's own, attached to a graph that holds the card's tuner (or none),
// with one host tune request to hand it. At the end it checks that the
// plug-in and every fake are back where they started.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace support {

// Name and bytes of each file a data folder holds.
using DataFiles = std::vector<std::pair<std::string, std::string>>;

class PluginOnTuner {
public:
    // files: name and bytes of each file the data folder holds before the
    // plug-in is made.
    explicit PluginOnTuner(const DataFiles& files, bool withTuner = true);
    virtual ~PluginOnTuner();
    PluginOnTuner(const PluginOnTuner&) = delete;
    PluginOnTuner& operator=(const PluginOnTuner&) = delete;

    HRESULT Tune() { return Tune(&host_.request); }
    HRESULT Tune(ITuneRequest* request) { return plugin_ ? plugin_->Tune(request) : E_FAIL; }

    const TestDataFolder& Data() const { return data_; }
    sim::SimDriver& Driver() { return tuner_.Driver(); }
    sim::HostTuneRequest& Host() { return host_; }
    IBDAPlugin* Plugin() { return plugin_.Get(); }
    sim::FakeGraph& Graph() { return graph_; }
    // The blocks offered to the driver since the last look, refused ones
    // too, each as the decoder describes it; the driver's record starts anew.
    std::vector<std::string> TakeOffered();
    // Lets go of the host's reference to the plug-in now, as a host's last
    // Release, and answers what Release answered; the checks of the fakes
    // still run at the end.
    ULONG ReleasePlugin();

private:
    TestDataFolder data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    sim::HostTuneRequest host_;
    LONG tunerRefs_ = 0;
    ComPtr<IBDAPlugin> plugin_;
};

}  // namespace support
