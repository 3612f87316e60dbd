#include "PinSearch.h"

#include <wrl/client.h>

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

}  // namespace sattuner
