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
    const DiseqcMessage message = {bytes, length};
    return SendSequence(&message, 1, repeats, pauseMs);
}

DriverOutcome CSatTunerPlugin::SendSequence(const DiseqcMessage* messages, size_t count,
                                            ULONG repeats, ULONG pauseMs) {
    DriverOutcome outcome;
    BYTE repeat[TUNEREXT_MESSAGE_MAX];
    for (ULONG pass = 0; pass <= repeats && SUCCEEDED(outcome.result); ++pass) {
        for (size_t i = 0; i < count && SUCCEEDED(outcome.result); ++i) {
            const BYTE* bytes = messages[i].bytes;
            const ULONG length = messages[i].length;
            if (pass > 0) {
                // Only a message that fits is repeated; the first pass
                // answered its refusal already.
                if (length == 0 || length > TUNEREXT_MESSAGE_MAX) continue;
                memcpy(repeat, bytes, length);
                repeat[0] = kFramingRepeated;
                bytes = repeat;
            }
            if (pass > 0 || i > 0) Pause(pauseMs);
            if (pass > 0) trace.NoteRepeat(pass, repeats, pauseMs);
            const DriverOutcome next = SendMessageBytes(bytes, length);
            outcome.driverHadBlock = outcome.driverHadBlock || next.driverHadBlock;
            if (FAILED(next.result) || pass + i == 0) outcome.result = next.result;
        }
    }
    return outcome;
}

// The object's lock stays held: no other request may come between.
void CSatTunerPlugin::Pause(ULONG pauseMs) {
    if (pauseMs > 0) Sleep(pauseMs);
}

}  // namespace sattuner
