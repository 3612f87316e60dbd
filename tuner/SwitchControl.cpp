// Dish input selection (selector bytes or a DiSEqC 1.0 committed switch)
// and the value request sent with every tune.
#include <cstring>

#include "CSatTunerPlugin.h"

namespace sattuner {

namespace {

constexpr LONG kPolarisationLinearV = 2;  // BDA_POLARISATION_LINEAR_V

// Committed-switch byte: high nibble set, bit 1 vertical polarisation,
// bits 2-3 the port; the band bit is never set.
BYTE CommittedSwitchByte(ULONG port, LONG polarisation) {
    if (port > 3) return 0xF0;
    BYTE result = polarisation == kPolarisationLinearV ? 0xF2 : 0xF0;
    return static_cast<BYTE>(result + (port << 2));
}

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SetSwitch(ULONG switchType, ULONG value) {
    return SelectSwitch(switchType, value, lastPolarisation);
}

HRESULT CSatTunerPlugin::SelectSwitch(ULONG switchType, ULONG value, LONG polarisation) {
    HRESULT linked = S_OK;
    if (!EnsureTunerLink(linked)) return linked;
    if (switchType > SWITCH_COMMITTED) return E_FAIL;

    TunerExtBlock block = {};
    if (switchType == SWITCH_COMMITTED) {
        const BYTE message[] = {0xE0, 0x10, 0x38, CommittedSwitchByte(value, polarisation)};
        memcpy(block.message, message, sizeof message);
        block.messageLength = sizeof message;
        block.command = TUNEREXT_CMD_DISEQC;
    } else {
        block.command = TUNEREXT_CMD_SWITCH;
        block.selector1 = switchType == SWITCH_SELECTOR1 ? static_cast<BYTE>(value) : 0;
        block.selector2 = switchType == SWITCH_SELECTOR2 ? static_cast<BYTE>(value) : 2;
    }
    return SendBlock(block);
}

HRESULT CSatTunerPlugin::SendValueRequest(LONG value) {
    HRESULT linked = S_OK;
    if (!EnsureTunerLink(linked)) return linked;
    TunerExtBlock block = {};
    block.command = TUNEREXT_CMD_VALUE;
    block.value = value;
    return SendBlock(block);
}

}  // namespace sattuner
