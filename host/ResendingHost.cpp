// The same zaps from a host that sends the switch selection and the goto on
// every zap, as hosts without a plug-in that remembers do. Its dish sees
// these blocks instead of the plug-in's, so the zap summary can set the two
// side by side.
#include <algorithm>
#include <initializer_list>

#include "ChannelNeeds.h"
#include "HostContract.h"
#include "HostSession.h"

namespace hostsim {

namespace {

sim::DriverBlock MessageBlock(std::initializer_list<BYTE> message) {
    sim::DriverBlock block = {};
    std::copy(message.begin(), message.end(), block.message);
    block.messageLength = static_cast<BYTE>(message.size());
    block.command = contract::kCommandDiseqc;
    return block;
}

// The committed-switch byte as the DiSEqC standard has it: bits 2-3 the
// port, bit 1 horizontal, bit 0 high band.
BYTE CommittedByte(int port, const TuneValues& tune) {
    const ChannelNeeds needs = NeedsOf(tune, {});
    BYTE data = 0xF0;
    if (port >= 0) data = static_cast<BYTE>(data | (port << 2));
    if (needs.horizontal == 1) data |= 0x02;
    if (needs.highBand == 1) data |= 0x01;
    return data;
}

// The blocks of a switch selection for the channel, as a host that resends
// it on every zap sends it: the committed-switch message, or with an
// uncommitted switch in the settings its message (input N/4, or N without
// the committed switch) and the committed one, nearer switch first.
std::vector<sim::DriverBlock> SwitchBlocks(const TuneValues& tune, bool uncommitted, bool committed,
                                           bool committedFirst) {
    const ULONG type = static_cast<ULONG>(tune.switchType);
    const ULONG value = static_cast<ULONG>(tune.lnbIndex);
    if (type > 3) return {};
    if (type == 3 && uncommitted) {
        const ULONG input = committed ? value / 4 : value;
        const sim::DriverBlock inputBlock =
            MessageBlock({0xE0, 0x10, 0x39, static_cast<BYTE>(0xF0 | (input & 0x0F))});
        if (!committed) return {inputBlock};
        const sim::DriverBlock portBlock =
            MessageBlock({0xE0, 0x10, 0x38, CommittedByte(static_cast<int>(value % 4), tune)});
        if (committedFirst) return {portBlock, inputBlock};
        return {inputBlock, portBlock};
    }
    if (type == 3) {
        const ChannelNeeds needs = NeedsOf(tune, {});
        return {MessageBlock({0xE0, 0x10, 0x38, CommittedByte(needs.port, tune)})};
    }
    sim::DriverBlock block = {};
    block.command = contract::kCommandSwitch;
    block.selector1 = type == 1 ? static_cast<BYTE>(value) : 0;
    block.selector2 = type == 2 ? static_cast<BYTE>(value) : 2;
    return {block};
}

sim::DriverBlock GotoBlock(LONG slot) {
    return MessageBlock({0xE0, 0x31, 0x6B, static_cast<BYTE>(slot)});
}

// The goto of a motor that computes the angle from the site.
sim::DriverBlock GotoAngleBlock(double motorAngle) {
    const std::array<BYTE, 2> angle = GotoAngleBytes(motorAngle);
    return MessageBlock({0xE0, 0x31, 0x6E, angle[0], angle[1]});
}

sim::DriverBlock ValueBlock(LONG value) {
    sim::DriverBlock block = {};
    block.command = contract::kCommandValue;
    block.value = value;
    return block;
}

}  // namespace

// The same zap from a host that sends the switch selection and the goto
// every time. Its own dish sees these instead of what the plug-in sent.
void HostSession::PlayResending(const Step& step, const std::vector<BlockReport>& reports,
                                ZapCost& cost) {
    bool reachedDriver = false;
    for (const BlockReport& report : reports) {
        if (report.carriedOut && report.answer.kind == sim::DishAnswer::Kind::Value) {
            reachedDriver = true;
        }
    }
    std::vector<sim::DriverBlock> blocks;
    if (reachedDriver) {
        blocks.push_back(ValueBlock(1));
        for (const sim::DriverBlock& selection :
             SwitchBlocks(step.tune, switchSettings_.uncommitted, switchSettings_.committed,
                          switchSettings_.committedFirst)) {
            blocks.push_back(selection);
        }
        // It sends the goto as the plug-in's settings have it sent: as the
        // satellite's angle where they name one for the motor position.
        const auto satellite = settingSatellites_.find(step.tune.motorPosition);
        if (step.tune.motorPosition > 0 && settingsSendAngles_ && hasSite_ &&
            satellite != settingSatellites_.end() && SatelliteVisible(site_, satellite->second)) {
            blocks.push_back(GotoAngleBlock(MotorAngle(site_, satellite->second)));
        } else if (step.tune.motorPosition > 0) {
            blocks.push_back(GotoBlock(step.tune.motorPosition));
        }
    } else {
        for (const BlockReport& report : reports) {
            if (!report.carriedOut) continue;
            blocks.push_back(sim::DriverBlock::Decode(report.bytes));
        }
    }
    for (const sim::DriverBlock& block : blocks) CountBlock(cost, resending_.Accept(block));
}

}  // namespace hostsim
