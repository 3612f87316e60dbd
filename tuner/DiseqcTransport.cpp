// Raw DiSEqC messages from the host (and every positioner message), sent
// to the bus unchanged.
#include <cstring>

#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG,
                                                             ULONG) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const DriverOutcome outcome = SendMessageBytes(bytes, length);
        equipment.AfterHostMessage(outcome);
        return outcome.result;
    });
}

DriverOutcome CSatTunerPlugin::SendMessageBytes(const BYTE* bytes, ULONG length) {
    if (!bytes) return {E_INVALIDARG, false};
    // The block holds no more; a longer message would overwrite its length
    // and command.
    if (length > TUNEREXT_MESSAGE_MAX) return {E_INVALIDARG, false};
    if (const auto answer = LinkOrAnswer()) return {*answer, false};

    TunerExtBlock block = {};
    block.messageLength = static_cast<BYTE>(length);
    block.command = TUNEREXT_CMD_DISEQC;
    memcpy(block.message, bytes, length);
    return SendBlock(block);
}

}  // namespace sattuner
