// Raw DiSEqC messages from the host (and every positioner message), sent
// to the bus unchanged.
#include <cstring>

#include "CSatTunerPlugin.h"

namespace sattuner {

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG,
                                                             ULONG) {
    if (!bytes) return E_INVALIDARG;
    // The block holds no more; a longer message would overwrite its length
    // and command.
    if (length > TUNEREXT_MESSAGE_MAX) return E_INVALIDARG;
    HRESULT linked = S_OK;
    if (!EnsureTunerLink(linked)) return linked;

    TunerExtBlock block = {};
    block.messageLength = static_cast<BYTE>(length);
    block.command = TUNEREXT_CMD_DISEQC;
    memcpy(block.message, bytes, length);
    return SendBlock(block);
}

}  // namespace sattuner
