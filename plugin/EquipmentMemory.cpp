// Every rule of what the plug-in believes, one line each. A driver that had
// a block and refused it may still have put the message on the bus, so a
// refusal after Get counts as "may have changed"; a request that never
// reached Get changed nothing.
#include "EquipmentMemory.h"

#include "SatTunerPlugin.h"
#include "SwitchCascade.h"

namespace sattuner {

namespace {

// Only a block the driver had and took counts as done: a link that succeeds
// without a driver answers success with nothing sent.
bool Accepted(const DriverOutcome& outcome) {
    return outcome.driverHadBlock && SUCCEEDED(outcome.result);
}

}  // namespace

bool SwitchSettings::operator==(const SwitchSettings& other) const {
    return switchType == other.switchType && lnbIndex == other.lnbIndex &&
           frequency == other.frequency && symbolRate == other.symbolRate &&
           polarisation == other.polarisation && highBand == other.highBand;
}

bool EquipmentMemory::NeedsSelection(const SwitchSettings& settings) const {
    return !switchKnown || settings != lastSelection;
}

void EquipmentMemory::UseLayout(const SwitchLayout& now) {
    if (SameCabling(now, layout)) return;
    layout = now;
    OnSwitchMayHaveChanged();
}

SwitchRoute EquipmentMemory::RouteFor(const SwitchSettings& settings) const {
    return RouteOf(static_cast<ULONG>(settings.lnbIndex), layout);
}

SwitchSettings EquipmentMemory::CommittedPart(const SwitchSettings& settings) const {
    const SwitchRoute route = RouteFor(settings);
    SwitchSettings committed = settings;
    committed.lnbIndex = route.named ? static_cast<LONG>(route.port) : -1;
    return committed;
}

CascadeNeeds EquipmentMemory::NeedsCascade(const SwitchSettings& settings) const {
    const BYTE input = UncommittedSwitchByte(RouteFor(settings));
    CascadeNeeds needs;
    needs.uncommitted = !uncommittedKnown || input != uncommittedByte;
    if (!layout.committed) return needs;
    const SwitchSettings committed = CommittedPart(settings);
    needs.committed = !switchKnown || committed != lastSelection;
    if (layout.uncommittedFirst) {
        // Each input leads to a committed switch of its own.
        needs.committed = needs.committed || needs.uncommitted;
    } else {
        // Each port leads to an uncommitted switch of its own.
        const bool samePort = switchKnown && lastSelection.switchType == committed.switchType &&
                              lastSelection.lnbIndex == committed.lnbIndex;
        needs.uncommitted = needs.uncommitted || !samePort;
    }
    return needs;
}

bool EquipmentMemory::NeedsGoto(LONG motorPosition) const {
    // 0 or below: the channel needs no motor, and the dish stays put.
    return motorPosition > 0 && !(dishKnown && motorPosition == lastMotorPosition);
}

void EquipmentMemory::AfterTuneSelection(const SwitchSettings& settings,
                                         const DriverOutcome& outcome) {
    if (Accepted(outcome)) {
        OnSelectionAccepted(settings);
        // Not the uncommitted switch's message: the driver's selector bytes
        // may put anything on the bus.
        uncommittedKnown = false;
    } else if (outcome.driverHadBlock) {
        OnSwitchMayHaveChanged();
    }
}

void EquipmentMemory::AfterCascadeSelection(const SwitchSettings& settings,
                                            const CascadeNeeds& sent,
                                            const DriverOutcome& outcome) {
    if (!Accepted(outcome)) {
        // A refusal may have left either switch anywhere; what never reached
        // the driver changed nothing.
        if (outcome.driverHadBlock) OnSwitchMayHaveChanged();
        return;
    }
    if (sent.uncommitted) {
        uncommittedByte = UncommittedSwitchByte(RouteFor(settings));
        uncommittedKnown = true;
    }
    if (sent.committed) {
        OnSelectionAccepted(CommittedPart(settings));
    } else if (!layout.committed) {
        switchKnown = false;  // the driver's selectors: a message of ours came after them
    }
}

void EquipmentMemory::AfterHostSelection(const DriverOutcome& outcome) {
    // The host chose the input itself: the next tune selects its own again.
    if (outcome.driverHadBlock) OnSwitchMayHaveChanged();
}

void EquipmentMemory::AfterHostMessage(const DriverOutcome& outcome) {
    // A message of the host's own may have turned the switch, the dish or both.
    if (outcome.driverHadBlock) {
        OnSwitchMayHaveChanged();
        OnDishMayHaveMoved();
    }
}

void EquipmentMemory::AfterPositionerCommand(ULONG command, BYTE number,
                                             const DriverOutcome& outcome) {
    switch (command) {
        case POSITIONER_STORE:  // the dish stands where that number now points
            if (Accepted(outcome)) OnDishAt(number);
            break;
        case POSITIONER_GOTO:
            if (Accepted(outcome)) {
                OnDishAt(number);
            } else if (outcome.driverHadBlock) {
                OnDishMayHaveMoved();  // it may have set off
            }
            break;
        case POSITIONER_LIMITS_OFF:  // limits: the dish does not move
        case POSITIONER_EAST_LIMIT:
        case POSITIONER_COMMAND_76:
            break;
        default:  // reset, drives, halt, an angle: no stored number names the place
            if (outcome.driverHadBlock) OnDishMayHaveMoved();
            break;
    }
}

void EquipmentMemory::Forget() {
    OnSwitchMayHaveChanged();
    OnDishMayHaveMoved();
}

void EquipmentMemory::OnSelectionAccepted(const SwitchSettings& settings) {
    lastSelection = settings;
    switchKnown = true;
}

void EquipmentMemory::OnSwitchMayHaveChanged() {
    switchKnown = false;
    uncommittedKnown = false;
}

void EquipmentMemory::OnDishAt(LONG number) {
    lastMotorPosition = number;
    dishKnown = true;
}

void EquipmentMemory::OnDishMayHaveMoved() { dishKnown = false; }

}  // namespace sattuner
