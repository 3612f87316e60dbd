// Every channel change: the value request each time, the dish input and the
// goto whenever the switch or the dish may not stand as the request needs.
#include <string>

#include "CSatTunerPlugin.h"
#include "ComHolders.h"
#include "ComResult.h"
#include "InterfaceIds.h"

using Microsoft::WRL::ComPtr;

namespace sattuner {

namespace {

// A universal LNB's switch point: carriers from here on need its high band.
constexpr LONG kHighBandStart = 11700000;  // kHz

// Only an LNB with two oscillators has bands to choose from.
bool NeedsHighBand(LONG frequency, LONG lowFrequency, LONG highFrequency) {
    // With oscillators at 9750000 and 10600000, a carrier at 11700000 gives true and one at
    // 11699999 false. An oscillator left at 0 counts as absent.
    return lowFrequency > 0 && highFrequency > 0 && lowFrequency != highFrequency &&
           frequency >= kHighBandStart;
}

}  // namespace

// Looks a property up by name and stores its value in *value. The caller's preset stays, with a
// success code, when the value has another type; a failed lookup or read is returned and leaves
// the preset as well.
HRESULT CSatTunerPlugin::GetTuneProperty(ITuneProperties* properties, const char* propertyName,
                                         LONG* value) {
    if (!properties || !propertyName || !value) return E_POINTER;
    VariantHolder nameVariant;
    {
        // The length counts the terminator. A failed conversion gives 0 and so an empty name.
        const int length = MultiByteToWideChar(CP_ACP, 0, propertyName, -1, nullptr, 0);
        std::wstring wide(length > 0 ? static_cast<size_t>(length) : 1, L'\0');
        if (length > 0) MultiByteToWideChar(CP_ACP, 0, propertyName, -1, wide.data(), length);
        BSTR text = SysAllocString(wide.c_str());
        if (text) {
            V_VT(nameVariant.Address()) = VT_BSTR;
            V_BSTR(nameVariant.Address()) = text;
        } else {
            // Without memory for the name the lookup still runs, with an error variant in its
            // place, and its answer decides the result.
            V_VT(nameVariant.Address()) = VT_ERROR;
            V_ERROR(nameVariant.Address()) = E_OUTOFMEMORY;
        }
    }

    ComPtr<ITuneProperty> property;
    const HRESULT found = properties->get_Property(nameVariant.get(), property.GetAddressOf());
    nameVariant.Clear();
    if (FAILED(found)) return found;
    // A success without an object ends here, since get_Value needs one.
    if (!property) return E_POINTER;

    VariantHolder result;
    const HRESULT read = property->get_Value(result.Address());
    if (FAILED(read)) return read;
    // Only a 32-bit integer is taken; anything else leaves the preset.
    if (V_VT(result.Address()) == VT_I4) *value = V_I4(result.Address());
    return read;
}

HRESULT CSatTunerPlugin::FinishTune(LONG, LONG, LONG, LONG, LONG) { return S_OK; }

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::Tune(ITuneRequest* request) noexcept {
    HANDLE dishWait = nullptr;
    DWORD dishWaitMs = 0;
    const HRESULT tuned = GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "Tune");
        dishTravel.EndWait();  // a newer tune ends the wait of the one before
        if (IsBadReadPtr(request, 4)) return E_POINTER;
        if (const auto answer = LinkOrAnswer()) return *answer;

        ComPtr<ILocator> locator;
        RETURN_IF_FAILED(request->get_Locator(locator.GetAddressOf()));
        ComPtr<IDVBSLocator> satelliteLocator;
        if (locator) {
            locator->QueryInterface(kIID_IDVBSLocator,
                                    reinterpret_cast<void**>(satelliteLocator.GetAddressOf()));
        }
        if (!satelliteLocator) return E_NOINTERFACE;

        LONG frequency = 0;
        RETURN_IF_FAILED(locator->get_CarrierFrequency(&frequency));
        LONG symbolRate = 0;
        locator->get_SymbolRate(&symbolRate);
        Polarisation polarisation = BDA_POLARISATION_NOT_SET;
        satelliteLocator->get_SignalPolarisation(&polarisation);
        const LONG polarisationFlag = polarisation != BDA_POLARISATION_LINEAR_H ? 1 : 0;

        ComPtr<IComponents> components;
        request->get_Components(components.GetAddressOf());
        if (!components) return E_INVALIDARG;
        LONG count = 0;
        if (FAILED(components->get_Count(&count)) || count < 1) return E_INVALIDARG;

        VariantHolder index;
        V_VT(index.Address()) = VT_I4;
        V_I4(index.Address()) = 0;
        ComPtr<IComponent> component;
        RETURN_IF_FAILED(components->get_Item(index.get(), component.GetAddressOf()));
        ComPtr<ITuneProperties> properties;
        if (component) {
            component->QueryInterface(IID_ITuneProperties,
                                      reinterpret_cast<void**>(properties.GetAddressOf()));
        }
        if (!properties) return E_INVALIDARG;

        LONG lowFrequency = 0;
        LONG highFrequency = 0;
        LONG switchType = 0;
        LONG lnbIndex = 0;
        LONG motorPosition = 0;
        RETURN_IF_FAILED(
            GetTuneProperty(properties.Get(), SATTUNER_PROP_LNB_LOW_FREQUENCY, &lowFrequency));
        RETURN_IF_FAILED(
            GetTuneProperty(properties.Get(), SATTUNER_PROP_LNB_HIGH_FREQUENCY, &highFrequency));
        RETURN_IF_FAILED(
            GetTuneProperty(properties.Get(), SATTUNER_PROP_LNB_SWITCH_TYPE, &switchType));
        SendValueRequest(1);  // every request, changed or not; its answer is not needed
        RETURN_IF_FAILED(GetTuneProperty(properties.Get(), SATTUNER_PROP_LNB_INDEX, &lnbIndex));

        SwitchSettings settings;
        settings.switchType = switchType;
        settings.lnbIndex = lnbIndex;
        settings.frequency = frequency;
        settings.symbolRate = symbolRate;
        settings.polarisation = static_cast<LONG>(polarisation);
        settings.highBand = NeedsHighBand(frequency, lowFrequency, highFrequency);
        equipment.OnTuneRequest(settings);
        trace.Channel(settings, lowFrequency, highFrequency);
        // The switch bytes follow this request, not the last one.
        const bool sentSwitchMessage = SelectForTune(settings);

        RETURN_IF_FAILED(
            GetTuneProperty(properties.Get(), SATTUNER_PROP_MOTOR_POSITION, &motorPosition));
        if (equipment.NeedsGoto(motorPosition)) {
            // A positioner may miss a goto right after a switch message. The
            // goto's outcome reaches the memory through the positioner
            // command; its failure does not reach the host.
            gotoFollowsSwitchMessage = sentSwitchMessage;
            static_cast<IDiseqcControl*>(this)->GotoPosition(motorPosition);
            gotoFollowsSwitchMessage = false;
        }
        dishWait = BeginDishWait(motorPosition, dishWaitMs);
        // The host may let go of its last reference while the tune waits:
        // the wait keeps the object alive.
        if (dishWait) AddRef();
        return FinishTune(frequency, polarisationFlag, symbolRate, lowFrequency, highFrequency);
    });
    if (dishWait) {
        WaitForDish(dishWait, dishWaitMs);  // with the lock free
        Release();  // may destroy the object: nothing of it is touched after
    }
    return tuned;
}

}  // namespace sattuner
