// What the plug-in believes about the equipment it cannot see: the input each
// switch selects and the stored position the dish stands at. Callers report
// what happened to a request; what each outcome means for the next tune is
// decided here alone. Nothing is trusted before a success that set it.
#pragma once

#include <windows.h>

#include "DiseqcSettings.h"
#include "SwitchCascade.h"

namespace sattuner {

// What became of one request to the card's driver.
struct DriverOutcome {
    HRESULT result = S_OK;
    // Get was called: the bytes may be on the bus whatever the driver answered.
    bool driverHadBlock = false;
};

// The values a switch selection depends on.
struct SwitchSettings {
    LONG switchType = 0;
    LONG lnbIndex = 0;
    LONG frequency = -1;
    LONG symbolRate = -1;
    LONG polarisation = -1;  // the platform's Polarisation, -1 before any selection
    bool highBand = false;

    bool operator==(const SwitchSettings& other) const;
    bool operator!=(const SwitchSettings& other) const { return !(*this == other); }
};

// Which messages a selection through an uncommitted switch sends.
struct CascadeNeeds {
    bool uncommitted = false;
    bool committed = false;
};

class EquipmentMemory {
public:
    // The switches in the cable as the user's settings say now. Under
    // another layout an index may lead elsewhere: the switches may stand
    // anywhere for it.
    void UseLayout(const SwitchLayout& layout);
    // Whether a tune with these settings must select the switch.
    bool NeedsSelection(const SwitchSettings& settings) const;
    // Through an uncommitted switch: which switch a tune with these
    // settings must send its message to. Each gets it when it may not stand
    // as the channel needs; after a change at the switch nearer the card,
    // the farther one is another switch, which may stand anywhere.
    CascadeNeeds NeedsCascade(const SwitchSettings& settings) const;
    // Whether a tune naming this motor position must send the goto.
    bool NeedsGoto(LONG motorPosition) const;
    // The settings of the last tune's request, whatever became of its
    // selection: the channel being watched. The host's own SetSwitch takes
    // polarisation and band from them; before any tune, the defaults.
    const SwitchSettings& LastRequest() const { return lastRequest; }

    // A tune's request, read as far as its switch settings.
    void OnTuneRequest(const SwitchSettings& settings) { lastRequest = settings; }
    // A graph attached or let go, or a new link to the driver: another card,
    // or the same one after a rebuild or a standby that cut the LNB power.
    // The switch and the dish may stand anywhere, as for a new object.
    void Forget();

    // The outcome of each kind of request that may change the equipment.
    void AfterTuneSelection(const SwitchSettings& settings, const DriverOutcome& outcome);
    void AfterCascadeSelection(const SwitchSettings& settings, const CascadeNeeds& sent,
                               const DriverOutcome& outcome);
    void AfterHostSelection(const DriverOutcome& outcome);
    void AfterHostMessage(const DriverOutcome& outcome);
    void AfterPositionerCommand(ULONG command, BYTE number, const DriverOutcome& outcome);

private:
    SwitchRoute RouteFor(const SwitchSettings& settings) const;
    // What of the settings the committed switch itself follows: the port
    // in place of the index.
    SwitchSettings CommittedPart(const SwitchSettings& settings) const;
    void OnSelectionAccepted(const SwitchSettings& settings);
    void OnSwitchMayHaveChanged();
    void OnDishAt(LONG number);
    void OnDishMayHaveMoved();

    SwitchSettings lastRequest;
    SwitchSettings lastSelection;
    // The committed switch, or the driver's selectors, stand as lastSelection put them.
    bool switchKnown = false;
    SwitchLayout layout;  // the switches in the cable that the memory holds for
    // The uncommitted switch stands as uncommittedByte put it.
    bool uncommittedKnown = false;
    BYTE uncommittedByte = 0;
    bool dishKnown = false;  // the dish stands at lastMotorPosition
    LONG lastMotorPosition = 0;
};

}  // namespace sattuner
