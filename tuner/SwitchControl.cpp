// Dish input selection (selector bytes or a DiSEqC 1.0 committed switch)
// and the value request sent with every tune.
#include "CSatTunerPlugin.h"
#include "ComResult.h"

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
        const BYTE message[] = {0xE0, 0x10, 0x38,
                                CommittedSwitchByte(value, polarisation, highBand)};
        const DiseqcSettings settings = diseqcSettings.Current();
        return SendRepeated(message, sizeof message, settings.switchRepeats, settings.pauseMs);
    }
    // The selector bytes: the driver's own request, sent once.
    TunerExtBlock block = {};
    block.command = TUNEREXT_CMD_SWITCH;
    block.selector1 = switchType == SWITCH_SELECTOR1 ? static_cast<BYTE>(value) : 0;
    block.selector2 = switchType == SWITCH_SELECTOR2 ? static_cast<BYTE>(value) : 2;
    return SendBlock(block);
}

HRESULT CSatTunerPlugin::SendValueRequest(LONG value) {
    if (const auto answer = LinkOrAnswer()) return *answer;
    TunerExtBlock block = {};
    block.command = TUNEREXT_CMD_VALUE;
    block.value = value;
    return SendBlock(block).result;
}

}  // namespace sattuner
