/*
 * Builds a tune request out of counting fakes from one scenario step, and afterwards reports
 * leftover references and the property names that were asked for.
 */
#include "ZapRequest.h"

namespace hostsim {

// request_ is declared last in the class, so the members whose addresses it takes are already
// constructed.
ZapRequest::ZapRequest(const Step& step)
    : locator_(step.locator == LocatorKind::Satellite),
      component_(step.withProperties),
      request_(step.locator == LocatorKind::None ? nullptr : static_cast<ILocator*>(&locator_),
               static_cast<IComponents*>(&components_)) {
    components_.Append(static_cast<IComponent*>(&component_));
    const TuneValues& tune = step.tune;
    locator_.SetChannel(tune.frequency, tune.symbolRate, tune.polarisation);
    component_.SetTuneValues(tune.lowFrequency, tune.highFrequency, tune.switchType, tune.lnbIndex,
                             tune.motorPosition);
    // Comes after SetTuneValues, so the names a step leaves out are taken from the values already
    // set.
    for (const std::string& name : step.without) component_.Remove(name);
}

bool ZapRequest::Balanced() const {
    return locator_.RefCount() == 0 && component_.RefCount() == 0 && components_.RefCount() == 0 &&
           request_.RefCount() == 0 && component_.OutstandingReferences() == 0;
}

std::string ZapRequest::AskedFor() const {
    std::string names;
    for (const std::string& name : component_.NamesAsked()) {
        names += (names.empty() ? "" : ", ") + name;
    }
    return names;
}

}  // namespace hostsim
