// The same zaps from a host that sends the switch selection and the goto on
// every zap, as hosts without a plug-in that remembers do. Its dish sees
// these blocks instead of the plug-in's, so the zap summary can set the two
// side by side.
#include <cstring>

#include "ChannelNeeds.h"
#include "HostContract.h"
#include "HostSession.h"

namespace hostsim {

namespace {

// The block of a switch selection for the channel, as a host that resends
// it on every zap sends it: the committed-switch byte as the DiSEqC standard
// has it (bits 2-3 port, bit 1 horizontal, bit 0 high band).
bool SwitchBlock(const TuneValues& tune, sim::DriverBlock& block) {
    block = sim::DriverBlock();
    const ULONG type = static_cast<ULONG>(tune.switchType);
    const ULONG value = static_cast<ULONG>(tune.lnbIndex);
    if (type > 3) return false;
    if (type == 3) {
        const ChannelNeeds needs = NeedsOf(tune, {});
        BYTE data = 0xF0;
        if (needs.port >= 0) data = static_cast<BYTE>(data | (needs.port << 2));
        if (needs.horizontal == 1) data |= 0x02;
        if (needs.highBand == 1) data |= 0x01;
        const BYTE message[] = {0xE0, 0x10, 0x38, data};
        memcpy(block.message, message, sizeof message);
        block.messageLength = sizeof message;
        block.command = contract::kCommandDiseqc;
    } else {
        block.command = contract::kCommandSwitch;
        block.selector1 = type == 1 ? static_cast<BYTE>(value) : 0;
        block.selector2 = type == 2 ? static_cast<BYTE>(value) : 2;
    }
    return true;
}

sim::DriverBlock GotoBlock(LONG slot) {
    sim::DriverBlock block = {};
    const BYTE message[] = {0xE0, 0x31, 0x6B, static_cast<BYTE>(slot)};
    memcpy(block.message, message, sizeof message);
    block.messageLength = sizeof message;
    block.command = contract::kCommandDiseqc;
    return block;
}

// The goto of a motor that computes the angle from the site.
sim::DriverBlock GotoAngleBlock(double motorAngle) {
    sim::DriverBlock block = {};
    const std::array<BYTE, 2> angle = GotoAngleBytes(motorAngle);
    const BYTE message[] = {0xE0, 0x31, 0x6E, angle[0], angle[1]};
    memcpy(block.message, message, sizeof message);
    block.messageLength = sizeof message;
    block.command = contract::kCommandDiseqc;
    return block;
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
        sim::DriverBlock selection;
        if (SwitchBlock(step.tune, selection)) blocks.push_back(selection);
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
