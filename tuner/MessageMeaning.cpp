/*
 * Turns DiSEqC messages and driver blocks into readable text for the trace. DescribeBlock sorts by
 * driver command and passes a DiSEqC message on to DescribeMessage, which checks the framing and
 * length and lets AddCommand word the command. AddCommand reports back how many data bytes it read
 * and which address is usual, and from these DescribeMessage adds an unusual address and leftover
 * bytes. All of them append to the same TraceText, so the order of calls is the order of the
 * words.
 */
#include "MessageMeaning.h"

#include <cstdio>

namespace sattuner {

namespace {

// Framing: a command from the master; bit 0 a repeat, bit 1 a reply wanted.
constexpr BYTE kFramingMask = 0xFC;
constexpr BYTE kFramingCommand = 0xE0;
constexpr BYTE kFramingRepeat = 0x01;
constexpr BYTE kFramingReply = 0x02;

constexpr BYTE kAnySwitch = 0x10;   // any LNB, switcher or SMATV
constexpr BYTE kPositioner = 0x31;  // polar/azimuth positioner
constexpr BYTE kAnyDevice = 0x00;

// Write N0 and N1: the high nibble clears the lines it names, the low
// nibble then sets its own; a line neither names stays as it was.
bool LineKnown(BYTE data, int line) { return ((data >> (line + 4)) & 1) || ((data >> line) & 1); }
// Means something only for a line that LineKnown accepts; for any other line a clear bit says
// nothing about its state.
bool LineSet(BYTE data, int line) { return (data >> line) & 1; }

void AddCommittedSwitch(BYTE data, TraceText& out) {
    out.Add("committed switch");
    bool asItWas = false;
    // Line 2 the position (satellite A/B), line 3 the option: the port.
    if (LineKnown(data, 2) && LineKnown(data, 3)) {
        out.Add(", port ");
        out.AddNumber((LineSet(data, 3) ? 2 : 0) + (LineSet(data, 2) ? 1 : 0));
    } else if (LineKnown(data, 2)) {
        out.Add(LineSet(data, 2) ? ", position B" : ", position A");
        asItWas = true;
    } else if (LineKnown(data, 3)) {
        out.Add(LineSet(data, 3) ? ", option B" : ", option A");
        asItWas = true;
    } else {
        asItWas = true;
    }
    if (LineKnown(data, 1)) {
        out.Add(LineSet(data, 1) ? ", horizontal" : ", vertical");
    } else {
        asItWas = true;
    }
    if (LineKnown(data, 0)) {
        out.Add(LineSet(data, 0) ? ", high band" : ", low band");
    } else {
        asItWas = true;
    }
    if (asItWas) out.Add(", the rest as it was");
}

void AddUncommittedSwitch(BYTE data, TraceText& out) {
    out.Add("uncommitted switch");
    bool all = true;
    for (int line = 0; line < 4; ++line) all = all && LineKnown(data, line);
    if (all) {
        out.Add(", input ");
        out.AddNumber(data & 0x0F);
        return;
    }
    for (int line = 0; line < 4; ++line) {
        if (!LineKnown(data, line)) continue;
        out.Add(", switch ");
        out.AddNumber(line + 1);
        out.Add(LineSet(data, line) ? " on" : " off");
    }
    out.Add(", the rest as it was");
}

// 0x00 runs until a halt, 1 to 127 are seconds, from 0x80 on the two's
// complement counts steps.
void AddDrive(const char* direction, BYTE data, TraceText& out) {
    out.Add("drive ");
    out.Add(direction);
    if (data == 0) {
        out.Add(" until halted");
    } else if (data < 0x80) {
        out.Add(" for ");
        out.AddNumber(data);
        out.Add(" s");
    } else {
        // FF is 1 step and 80 is 128, the most one byte can ask for.
        const int steps = 0x100 - data;
        out.Add(", ");
        out.AddNumber(steps);
        out.Add(steps == 1 ? " step" : " steps");
    }
}

// 0xD0 west or 0xE0 east, then twelve bits of sixteenths of a degree.
void AddGotoAngle(BYTE high, BYTE low, TraceText& out) {
    const int sixteenths = ((high & 0x0F) << 8) | low;
    // Adding 8, half of 16, rounds to the nearest tenth. D0 E9 holds 233 sixteenths: 2338 / 16 =
    // 146, shown as "14.6 W". Integers keep it exact.
    const int tenths = (sixteenths * 10 + 8) / 16;
    char angle[32];
    snprintf(angle, sizeof angle, "go to angle %d.%d", tenths / 10, tenths % 10);
    out.Add(angle);
    switch (high & 0xF0) {
        case 0xD0:
            out.Add(" W");
            break;
        case 0xE0:
            out.Add(" E");
            break;
        default:
            out.Add(", no direction");
            break;
    }
}

// The command's meaning; data bytes it reads are counted in used. The
// address it is usual for in usual.
void AddCommand(BYTE command, const BYTE* data, size_t length, size_t& used, BYTE& usual,
                TraceText& out) {
    // On too little data used stays 0, so the bytes that did come are counted as extra later: E0
    // 31 6E D0 reads "go to angle, its data missing, 1 more byte".
    const auto needs = [&](size_t count, const char* name) {
        if (length >= count) {
            used = count;
            return true;
        }
        out.Add(name);
        out.Add(", its data missing");
        return false;
    };
    // The default for the motor commands below; resets, switch commands and unknown ones replace
    // it.
    usual = kPositioner;
    switch (command) {
        case 0x00:
            usual = kAnyDevice;
            out.Add("reset");
            return;
        case 0x02:
            usual = kAnyDevice;
            out.Add("standby");
            return;
        case 0x03:
            usual = kAnyDevice;
            out.Add("power on");
            return;
        case 0x38:
            usual = kAnySwitch;
            if (needs(1, "committed switch")) AddCommittedSwitch(data[0], out);
            return;
        case 0x39:
            usual = kAnySwitch;
            if (needs(1, "uncommitted switch")) AddUncommittedSwitch(data[0], out);
            return;
        case 0x60:
            out.Add("halt");
            return;
        case 0x63:
            out.Add("limits off");
            return;
        case 0x66:
            out.Add("set east limit");
            return;
        case 0x67:
            out.Add("set west limit");
            return;
        case 0x68:
            if (needs(1, "drive east")) AddDrive("east", data[0], out);
            return;
        case 0x69:
            if (needs(1, "drive west")) AddDrive("west", data[0], out);
            return;
        case 0x6A:
            if (needs(1, "store position")) {
                out.Add("store position ");
                out.AddNumber(data[0]);
            }
            return;
        case 0x6B:
            if (needs(1, "go to stored position")) {
                out.Add("go to stored position ");
                out.AddNumber(data[0]);
                if (data[0] == 0) out.Add(", the reference");
            }
            return;
        case 0x6E:
            if (needs(2, "go to angle")) AddGotoAngle(data[0], data[1], out);
            return;
        default:
            usual = 0xFF;  // none: the address is named
            out.Add("command ");
            out.AddHex(&command, 1);
            return;
    }
}

}  // namespace

void DescribeMessage(const BYTE* bytes, size_t length, TraceText& out) {
    if (length == 0) {
        out.Add("no bytes");
        return;
    }
    // The mask drops the two low bits, so E0 to E3 pass and anything else, such as a reply's E4,
    // is named by its framing byte alone.
    if ((bytes[0] & kFramingMask) != kFramingCommand) {
        out.Add("no command from the master (framing ");
        out.AddHex(bytes, 1);
        out.Add(")");
        return;
    }
    // Has to come before the lines below: they read bytes[2], and length - 3 is unsigned and would
    // wrap to a huge count.
    if (length < 3) {
        out.Add("too short for a command");
        return;
    }
    const BYTE address = bytes[1];
    size_t used = 0;
    BYTE usual = 0;
    AddCommand(bytes[2], bytes + 3, length - 3, used, usual, out);
    // The address is mentioned only where it is not the expected one; commands meant for any
    // device never have it named.
    if (address != usual && usual != kAnyDevice) {
        out.Add(", to address ");
        out.AddHex(&address, 1);
    }
    if (length - 3 > used) {
        out.Add(", ");
        const size_t more = length - 3 - used;
        out.AddNumber(static_cast<long long>(more));
        out.Add(more == 1 ? " more byte" : " more bytes");
    }
    // Both bits may be set: E1 is a repeat, E2 wants a reply, E3 is both. E1 10 38 F4 ends as
    // "committed switch, port 1, vertical, low band, repeated transmission".
    if (bytes[0] & kFramingRepeat) out.Add(", repeated transmission");
    if (bytes[0] & kFramingReply) out.Add(", reply wanted");
}

void DescribeBlock(const TunerExtBlock& block, TraceText& out) {
    switch (block.command) {
        case TUNEREXT_CMD_DISEQC: {
            // The block's own length byte may exceed the message array, so it is capped before
            // anything is read.
            const size_t length = block.messageLength < TUNEREXT_MESSAGE_MAX ? block.messageLength
                                                                             : TUNEREXT_MESSAGE_MAX;
            out.AddHex(block.message, length);
            // An empty message has no hex to put before the colon; it comes out as "DiSEqC: no
            // bytes".
            out.Add(length > 0 ? ": " : "DiSEqC: ");
            DescribeMessage(block.message, length, out);
            return;
        }
        case TUNEREXT_CMD_VALUE:
            out.Add("value request ");
            out.AddNumber(block.value);
            return;
        case TUNEREXT_CMD_SWITCH:
            out.Add("selector bytes ");
            out.AddHex(&block.selector1, 1);
            out.Add(" ");
            out.AddHex(&block.selector2, 1);
            return;
        default:
            out.Add("driver command ");
            out.AddNumber(block.command);
            return;
    }
}

}  // namespace sattuner
