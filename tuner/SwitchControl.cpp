// Dish input selection (selector bytes, or a DiSEqC 1.0 committed switch,
// alone or with a DiSEqC 1.1 uncommitted one) and the value request sent
// with every tune.
#include "CSatTunerPlugin.h"
#include "ComResult.h"
#include "SwitchCascade.h"

namespace sattuner {

namespace {

// Committed-switch byte as the DiSEqC standard reads it: high nibble set,
// bits 2-3 the port, bit 1 horizontal (or left-hand circular), bit 0 high
// band. A value that names no port selects nothing: the plain 0xF0.
BYTE CommittedSwitchByte(ULONG port, LONG polarisation, bool highBand) {
    if (port > 3) return 0xF0;
    BYTE result = static_cast<BYTE>(0xF0 | (port << 2));
    if (polarisation == BDA_POLARISATION_LINEAR_H || polarisation == BDA_POLARISATION_CIRCULAR_L) {
        result |= 0x02;
    }
    if (highBand) result |= 0x01;
    return result;
}

constexpr ULONG kNoPort = 4;

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SetSwitch(ULONG switchType, ULONG value) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "SetSwitch", {switchType, value});
        // Polarisation and band of the channel being watched.
        const SwitchSettings& watched = equipment.LastRequest();
        const DriverOutcome outcome =
            SelectSwitch(switchType, value, watched.polarisation, watched.highBand);
        equipment.AfterHostSelection(outcome);
        return outcome.result;
    });
}

DriverOutcome CSatTunerPlugin::SelectSwitch(ULONG switchType, ULONG value, LONG polarisation,
                                            bool highBand) {
    if (const auto answer = LinkOrAnswer()) return {*answer, false};
    if (switchType > SWITCH_COMMITTED) return {E_FAIL, false};

    if (switchType == SWITCH_COMMITTED) {
        const DiseqcSettings settings = diseqcSettings.Current();
        if (settings.switches.uncommitted) {  // the host's selection: every switch of it
            CascadeNeeds both;
            both.uncommitted = true;
            both.committed = settings.switches.committed;
            return SendCascade(value, polarisation, highBand, both, settings);
        }
        const BYTE message[] = {0xE0, 0x10, 0x38,
                                CommittedSwitchByte(value, polarisation, highBand)};
        return SendRepeated(message, sizeof message, settings.switchRepeats, settings.pauseMs);
    }
    // The selector bytes: the driver's own request, sent once.
    TunerExtBlock block = {};
    block.command = TUNEREXT_CMD_SWITCH;
    block.selector1 = switchType == SWITCH_SELECTOR1 ? static_cast<BYTE>(value) : 0;
    block.selector2 = switchType == SWITCH_SELECTOR2 ? static_cast<BYTE>(value) : 2;
    return SendBlock(block);
}

bool CSatTunerPlugin::SelectForTune(const SwitchSettings& settings) {
    const DiseqcSettings& current = diseqcSettings.Current();
    equipment.UseLayout(current.switches);
    if (!SelectsThroughUncommitted(settings.switchType, current.switches)) {
        if (!equipment.NeedsSelection(settings)) return false;
        const DriverOutcome selection = SelectSwitch(static_cast<ULONG>(settings.switchType),
                                                     static_cast<ULONG>(settings.lnbIndex),
                                                     settings.polarisation, settings.highBand);
        equipment.AfterTuneSelection(settings, selection);
        return selection.driverHadBlock && settings.switchType == SWITCH_COMMITTED;
    }
    const CascadeNeeds needs = equipment.NeedsCascade(settings);
    if (!needs.uncommitted && !needs.committed) return false;
    const DriverOutcome selection =
        SendCascade(static_cast<ULONG>(settings.lnbIndex), settings.polarisation, settings.highBand,
                    needs, current);
    equipment.AfterCascadeSelection(settings, needs, selection);
    return selection.driverHadBlock;
}

// A switch hears the bus only through the switches nearer the card: the
// farther one's message goes out once the nearer one leads to it.
DriverOutcome CSatTunerPlugin::SendCascade(ULONG lnbIndex, LONG polarisation, bool highBand,
                                           const CascadeNeeds& needs,
                                           const DiseqcSettings& settings) {
    const SwitchRoute route = RouteOf(lnbIndex, settings.switches);
    const BYTE uncommitted[] = {0xE0, 0x10, 0x39, UncommittedSwitchByte(route)};
    const BYTE committed[] = {
        0xE0, 0x10, 0x38,
        CommittedSwitchByte(route.named ? route.port : kNoPort, polarisation, highBand)};
    const DiseqcMessage uncommittedMessage = {uncommitted, sizeof uncommitted};
    const DiseqcMessage committedMessage = {committed, sizeof committed};
    const bool uncommittedFirst = settings.switches.uncommittedFirst;
    DiseqcMessage sequence[2];
    size_t count = 0;
    if (needs.uncommitted && uncommittedFirst) sequence[count++] = uncommittedMessage;
    if (needs.committed) sequence[count++] = committedMessage;
    if (needs.uncommitted && !uncommittedFirst) sequence[count++] = uncommittedMessage;
    return SendSequence(sequence, count, settings.switchRepeats, settings.pauseMs);
}

HRESULT CSatTunerPlugin::SendValueRequest(LONG value) {
    if (const auto answer = LinkOrAnswer()) return *answer;
    TunerExtBlock block = {};
    block.command = TUNEREXT_CMD_VALUE;
    block.value = value;
    return SendBlock(block).result;
}

}  // namespace sattuner
