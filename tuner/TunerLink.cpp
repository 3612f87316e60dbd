// The link to the card's driver: the IKsPropertySet of the tuner filter's
// first input pin, found in the host's graph by the filter's friendly name.
#include "CSatTunerPlugin.h"
#include "InterfaceIds.h"
#include "PinSearch.h"

using Microsoft::WRL::ComPtr;

namespace sattuner {

HRESULT CSatTunerPlugin::LinkTuner(IKsPropertySet** out) {
    if (!out) return E_POINTER;
    // Never linked without a graph: the host has not attached one yet, or
    // has detached it.
    if (!filterGraph) return E_UNEXPECTED;

    ComPtr<IBaseFilter> filter;
    const HRESULT found =
        filterGraph->FindFilterByName(SATTUNER_FILTER_NAME_W, filter.GetAddressOf());
    if (FAILED(found) || !filter) return found;

    ComPtr<IPin> pin;
    const HRESULT pinFound = FindInputPin(filter.Get(), 0, pin.GetAddressOf());
    if (FAILED(pinFound) || !pin) return pinFound;

    return pin->QueryInterface(kIID_IKsPropertySet, reinterpret_cast<void**>(out));
}

std::optional<HRESULT> CSatTunerPlugin::LinkOrAnswer() {
    if (tunerProperties) return std::nullopt;
    const HRESULT linked = LinkTuner(tunerProperties.GetAddressOf());
    if (SUCCEEDED(linked) && tunerProperties) {
        ForgetEquipment();  // a new link may lead to other equipment
        return std::nullopt;
    }
    return linked;  // a failure, or a success that gave no driver
}

}  // namespace sattuner
