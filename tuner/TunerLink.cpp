// The link to the card's driver: the IKsPropertySet of the tuner filter's
// first input pin, found in the host's graph by the filter's friendly name.
#include "CSatTunerPlugin.h"
#include "InterfaceIds.h"
#include "PinSearch.h"

using Microsoft::WRL::ComPtr;

namespace sattuner {

HRESULT FindPinOfDirection(IBaseFilter* filter, PIN_DIRECTION direction, LONG index, IPin** pin) {
    if (!pin) return E_POINTER;
    *pin = nullptr;
    if (!filter) return E_POINTER;
    ComPtr<IEnumPins> pins;
    const HRESULT enumerated = filter->EnumPins(pins.GetAddressOf());
    if (FAILED(enumerated)) return enumerated;
    if (!pins) return E_FAIL;

    for (;;) {
        ComPtr<IPin> candidate;
        // Anything but S_OK ends the list, a failing enumerator included.
        if (pins->Next(1, candidate.GetAddressOf(), nullptr) != S_OK || !candidate) break;
        // A pin that can't tell its direction matches none.
        PIN_DIRECTION found = static_cast<PIN_DIRECTION>(3);
        candidate->QueryDirection(&found);
        if (found != direction) continue;
        if (index == 0) {
            *pin = candidate.Detach();
            return S_OK;
        }
        --index;
    }
    return E_FAIL;
}

HRESULT FindInputPin(IBaseFilter* filter, LONG index, IPin** pin) {
    return FindPinOfDirection(filter, PINDIR_INPUT, index, pin);
}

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

bool CSatTunerPlugin::EnsureTunerLink(HRESULT& result) {
    result = S_OK;
    if (tunerProperties) return true;
    result = LinkTuner(tunerProperties.GetAddressOf());
    return SUCCEEDED(result) && tunerProperties;
}

}  // namespace sattuner
