// Raw DiSEqC messages from the host (and every positioner message), sent
// to the bus unchanged.
#include <cstring>

#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

namespace {

// DiSEqC framing: command from the master, no reply required, repeated
// transmission.
constexpr BYTE kFramingRepeated = 0xE1;

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG,
                                                             ULONG) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "SendDiseqcMessage", bytes, length);
        const DriverOutcome outcome = SendMessageBytes(bytes, length);
        equipment.AfterHostMessage(outcome);
        if (outcome.driverHadBlock) dishTravel.Lost();  // it may have turned the dish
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

DriverOutcome CSatTunerPlugin::SendRepeated(const BYTE* bytes, ULONG length, ULONG repeats,
                                            ULONG pauseMs) {
    DriverOutcome outcome = SendMessageBytes(bytes, length);
    if (repeats == 0 || length == 0 || length > TUNEREXT_MESSAGE_MAX) return outcome;
    BYTE repeat[TUNEREXT_MESSAGE_MAX];
    memcpy(repeat, bytes, length);
    repeat[0] = kFramingRepeated;
    for (ULONG i = 0; i < repeats && SUCCEEDED(outcome.result); ++i) {
        Pause(pauseMs);
        trace.NoteRepeat(i + 1, repeats, pauseMs);
        const DriverOutcome next = SendMessageBytes(repeat, length);
        outcome.driverHadBlock = outcome.driverHadBlock || next.driverHadBlock;
        if (FAILED(next.result)) outcome.result = next.result;  // a refused repeat refuses it all
    }
    return outcome;
}

// The object's lock stays held: no other request may come between.
void CSatTunerPlugin::Pause(ULONG pauseMs) {
    if (pauseMs > 0) Sleep(pauseMs);
}

}  // namespace sattuner
