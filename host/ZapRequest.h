// One tune request as the host builds it for a zap: the locator, the
// components collection and the property component with the scenario's
// values as VT_I4 properties, each a counting fake.
#pragma once

#include <string>

#include "HostTuneRequest.h"
#include "Scenario.h"

namespace hostsim {

class ZapRequest {
public:
    explicit ZapRequest(const Step& step);
    ZapRequest(const ZapRequest&) = delete;
    ZapRequest& operator=(const ZapRequest&) = delete;

    ITuneRequest* Get() { return &request_; }
    // Every object of the request is back at no reference.
    bool Balanced() const;
    // The property names the plug-in asked for, in order: "LNB.Low, ...".
    std::string AskedFor() const;

private:
    sim::SimLocator locator_;
    sim::SimPropertyComponent component_;
    sim::SimComponents components_;
    sim::SimTuneRequest request_;
};

}  // namespace hostsim
