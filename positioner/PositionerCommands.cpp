// DiSEqC 1.2 positioner commands: each becomes one message to the polar or
// azimuth positioner and goes out on the bus path of raw messages. Every
// command tells the equipment memory what became of it.
#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

namespace {

constexpr BYTE kFraming = 0xE0;  // from the master, no reply, first transmission
constexpr BYTE kPositioner = 0x31;

enum class Data { None, NegatedFirst, First, Both };

struct PositionerMessage {
    BYTE command;
    Data data;
};

constexpr PositionerMessage kCommands[] = {
    {0x00, Data::None},          // reset
    {0x68, Data::NegatedFirst},  // drive east, steps
    {0x69, Data::NegatedFirst},  // drive west, steps
    {0x60, Data::None},          // halt
    {0x63, Data::None},          // limits off
    {0x66, Data::None},          // east limit
    {0x76, Data::None},          // command byte 0x76
    {0x6A, Data::First},         // store position
    {0x6B, Data::First},         // go to stored position
    {0x6E, Data::Both},          // go to angular position
};

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::PositionerCommand(ULONG command, BYTE param1,
                                                             BYTE param2) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        const TracedCall traced(trace, "PositionerCommand", {command, param1, param2});
        if (command >= sizeof kCommands / sizeof kCommands[0]) return E_FAIL;
        // The host's own command goes out once, as the host built it.
        const DriverOutcome outcome =
            SendPositionerCommand(command, param1, param2, DiseqcSettings());
        AfterHostMotorCommand(command, param1, outcome);
        return outcome.result;
    });
}

// framing: the goto's repeats and the pause between; no other command repeats.
DriverOutcome CSatTunerPlugin::SendPositionerCommand(ULONG command, BYTE param1, BYTE param2,
                                                     const DiseqcSettings& framing) {
    const PositionerMessage& entry = kCommands[command];
    BYTE message[5] = {kFraming, kPositioner, entry.command};
    ULONG length = 3;
    switch (entry.data) {
        case Data::None:
            break;
        case Data::NegatedFirst:  // steps are sent as a negative byte
            message[length++] = static_cast<BYTE>(0x100 - param1);
            break;
        case Data::First:
            message[length++] = param1;
            break;
        case Data::Both:
            message[length++] = param1;
            message[length++] = param2;
            break;
    }
    // Not the host's SendDiseqcMessage: that one forgets the switch, and a
    // positioner message leaves the switch alone.
    const ULONG repeats = command == POSITIONER_GOTO ? framing.gotoRepeats : 0;
    const DriverOutcome outcome = SendRepeated(message, length, repeats, framing.pauseMs);
    equipment.AfterPositionerCommand(command, param1, outcome);
    return outcome;
}

// Touches no state of the object, so it takes no lock.
HRESULT STDMETHODCALLTYPE CSatTunerPlugin::GetCapability(LONG* capability) noexcept {
    if (!capability) return E_POINTER;
    *capability = 1;
    return S_OK;
}

}  // namespace sattuner
