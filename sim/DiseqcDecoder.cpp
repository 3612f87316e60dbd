/*
 * Turns DiSEqC messages and whole request blocks into one line of text for people to read.
 * DescribeBlockBytes decodes a block and hands a message request's bytes to DescribeDiseqc, which
 * splits them with ParseDiseqc and joins descriptions of framing, address and command. Unknown
 * codes are shown as numbers instead of being refused, so odd input still yields a description.
 * The functions keep no state between calls; kCommands, DataBytesOf and DescribeCommand together
 * decide how a command's data is read.
 */
#include "DiseqcDecoder.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace sim {

namespace {

// digits is a least width, not a limit: 0xE gives "0E" by default and "E" with digits 1.
std::string Hex(unsigned value, int digits = 2) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

struct Name {
    BYTE code;
    const char* text;
};

constexpr Name kAddresses[] = {
    {0x00, "any device"},
    {0x10, "any LNB, switcher or SMATV"},
    {0x11, "LNB"},
    {0x12, "LNB with loop-through switching"},
    {0x14, "switcher (d.c. blocking)"},
    {0x15, "switcher with d.c. loop-through"},
    {0x18, "SMATV"},
    {0x20, "any polariser"},
    {0x21, "linear polarisation (skew) controller"},
    {0x22, "elliptic polariser"},
    {0x30, "any positioner"},
    {0x31, "polar/azimuth positioner"},
    {0x32, "elevation positioner"},
    {0x40, "any installer aid"},
    {0x41, "signal strength analogue value"},
    {0x70, "any intelligent slave interface"},
    {0x71, "interface for subscriber-controlled headends"},
};

// A command listed here counts as taking no data unless DataBytesOf has a case for it, so a new
// entry that carries data needs one there and, to have that data put into words, one in
// DescribeCommand.
constexpr Name kCommands[] = {
    {0x00, "reset"},
    {0x01, "clear reset"},
    {0x02, "standby"},
    {0x03, "power on"},
    {0x04, "set contend"},
    {0x05, "contend"},
    {0x06, "clear contend"},
    {0x07, "address"},
    {0x08, "move C"},
    {0x09, "move"},
    {0x10, "status"},
    {0x11, "config"},
    {0x14, "switch 0"},
    {0x15, "switch 1"},
    {0x20, "set low band"},
    {0x21, "set vertical/right"},
    {0x22, "set position A"},
    {0x23, "set option A"},
    {0x24, "set high band"},
    {0x25, "set horizontal/left"},
    {0x26, "set position B"},
    {0x27, "set option B"},
    {0x38, "write committed switches"},
    {0x39, "write uncommitted switches"},
    {0x48, "write analogue value 0"},
    {0x49, "write analogue value 1"},
    {0x58, "write channel frequency"},
    {0x59, "write channel number"},
    {0x60, "halt"},
    {0x63, "limits off"},
    {0x64, "positioner status"},
    {0x66, "set east limit"},
    {0x67, "set west limit"},
    {0x68, "drive east"},
    {0x69, "drive west"},
    {0x6A, "store position"},
    {0x6B, "go to stored position"},
    {0x6E, "go to angular position"},
    {0x6F, "recalculate positions"},
};

template <size_t N>
const char* Lookup(const Name (&table)[N], BYTE code) {
    for (const Name& entry : table) {
        if (entry.code == code) return entry.text;
    }
    return nullptr;
}

// 0x38: high nibble says which of the low four bits count.
std::string CommittedSwitches(BYTE value) {
    // Position counts 1 and option 2 in the port number. For 0xFB the port is 2: position A,
    // option B, polarisation bit set, high band.
    const unsigned port = (value >> 2) & 3;
    std::string text = "port " + std::to_string(port) + " (position " +
                       ((value & 0x04) ? "B" : "A") + ", option " + ((value & 0x08) ? "B" : "A") +
                       "), polarisation bit " +
                       ((value & 0x02) ? "set (horizontal, 18 V)" : "clear (vertical, 13 V)") +
                       ", " + ((value & 0x01) ? "high band" : "low band");
    // With a high nibble other than F some low bits don't count, yet all are described above; the
    // mask lets the reader tell which, as 3 for 0x34.
    if ((value & 0xF0) != 0xF0) text += ", mask " + Hex(value >> 4, 1);
    return text;
}

std::string UncommittedSwitches(BYTE value) {
    std::string text = "switches 1-4:";
    // Bit 0 is switch 1: 0xF5 gives "B A B A".
    for (int bit = 0; bit < 4; ++bit) text += (value & (1 << bit)) ? " B" : " A";
    if ((value & 0xF0) != 0xF0) text += ", mask " + Hex(value >> 4, 1);
    return text;
}

// 0x68/0x69: 0 runs on, 1-127 are seconds, 128-255 are -steps.
std::string DriveAmount(BYTE value) {
    if (value == 0) return "continuously";
    if (value < 0x80) return "for " + std::to_string(value) + " s";
    // Undoes the negation that PositionerCommand applies: 5 steps travel as 0xFB, and 0x100 - 0xFB
    // is 5 again. 0x80 is the largest, 128 steps.
    const int steps = 0x100 - value;
    return std::to_string(steps) + (steps == 1 ? " step" : " steps");
}

// 0x6E: a direction nibble, then whole degrees in 8 bits and sixteenths.
std::string Angle(BYTE first, BYTE second) {
    // For E1 28 the whole part is 1 * 16 + 2 = 18 and the remaining 8 sixteenths give (80 + 8) /
    // 16 = 5, so 18.5 with direction nibble E.
    const unsigned whole = (first & 0x0F) * 16u + (second >> 4);
    // Adding 8 rounds to the nearest tenth. The largest remainder, 15, gives 158 / 16 = 9, so a
    // carry into the whole degrees can't arise.
    const unsigned tenths = ((second & 0x0F) * 10u + 8u) / 16u;
    char text[64];
    snprintf(text, sizeof text, "%u.%u degrees, direction nibble %X", whole, tenths,
             static_cast<unsigned>(first >> 4));
    return text;
}

// How many data bytes a command takes, -1 when this decoder doesn't know.
int DataBytesOf(BYTE command) {
    switch (command) {
        case 0x38:
        case 0x39:
        case 0x48:
        case 0x49:
        case 0x68:
        case 0x69:
        case 0x6A:
        case 0x6B:
            return 1;
        case 0x6E:
            return 2;
        // Has to stand apart from the default, which would take its table entry to mean no data.
        case 0x58:
            return -1;  // two or three bytes of BCD
        default:
            return Lookup(kCommands, command) ? 0 : -1;
    }
}

}  // namespace

DiseqcFrame ParseDiseqc(const BYTE* bytes, size_t length) {
    DiseqcFrame frame;
    // Fewer than three bytes can't hold a command: the frame keeps whichever of framing and
    // address arrived and is not marked complete.
    if (!bytes || length < 3) {
        if (bytes && length > 0) frame.framing = bytes[0];
        if (bytes && length > 1) frame.address = bytes[1];
        return frame;
    }
    frame.complete = true;
    frame.framing = bytes[0];
    frame.address = bytes[1];
    frame.command = bytes[2];
    frame.data.assign(bytes + 3, bytes + length);
    return frame;
}

std::string HexBytes(const BYTE* bytes, size_t length) {
    std::string text;
    for (size_t i = 0; bytes && i < length; ++i) {
        if (i) text += ' ';
        text += Hex(bytes[i]);
    }
    return text;
}

std::string HexBytes(const std::vector<BYTE>& bytes) {
    return HexBytes(bytes.data(), bytes.size());
}

std::string DescribeFraming(BYTE framing) {
    switch (framing) {
        case 0xE0:
            return "master command, no reply, first transmission";
        case 0xE1:
            return "master command, no reply, repeated transmission";
        case 0xE2:
            return "master command, reply wanted, first transmission";
        case 0xE3:
            return "master command, reply wanted, repeated transmission";
        case 0xE4:
            return "slave reply: OK";
        case 0xE5:
            return "slave reply: command not supported";
        case 0xE6:
            return "slave reply: parity error, repeat";
        case 0xE7:
            return "slave reply: command not recognised, repeat";
        default:
            return "not a framing byte (" + Hex(framing) + ")";
    }
}

std::string DescribeAddress(BYTE address) {
    if (const char* name = Lookup(kAddresses, address)) return name;
    if (address >= 0xF0) return "OEM address " + Hex(address);
    return "address " + Hex(address);
}

std::string DescribeCommand(const DiseqcFrame& frame) {
    if (!frame.complete) return "no command";
    const char* name = Lookup(kCommands, frame.command);
    std::string text = name ? name : "command " + Hex(frame.command);
    const std::vector<BYTE>& data = frame.data;
    const int wanted = DataBytesOf(frame.command);
    // This check is what lets the cases below index data: each reads no more bytes than
    // DataBytesOf asks for. A lone E1 after 6E ends as "go to angular position (data missing:
    // E1)".
    if (wanted > 0 && data.size() < static_cast<size_t>(wanted)) {
        return text + " (data missing" + (data.empty() ? "" : ": " + HexBytes(data)) + ")";
    }
    size_t used = 0;
    switch (frame.command) {
        case 0x38:
            text += ": " + CommittedSwitches(data[0]);
            used = 1;
            break;
        case 0x39:
            text += ": " + UncommittedSwitches(data[0]);
            used = 1;
            break;
        case 0x68:
        case 0x69:
            text += " " + DriveAmount(data[0]);
            used = 1;
            break;
        case 0x6A:
        case 0x6B:
            text += " " + std::to_string(data[0]);
            used = 1;
            break;
        case 0x6E:
            text += " " + Angle(data[0], data[1]);
            used = 2;
            break;
        default:
            break;
    }
    // used is how many bytes were put into words above; the rest are printed raw. With wanted at
    // -1 it is unknown whether they belong, hence plain "data"; a halt followed by 05 reads "halt,
    // extra bytes 05".
    if (used < data.size()) {
        text += (wanted < 0 ? ", data " : ", extra bytes ") +
                HexBytes(data.data() + used, data.size() - used);
    }
    return text;
}

std::string DescribeDiseqc(const BYTE* bytes, size_t length) {
    if (!bytes || length == 0) return "empty message";
    const DiseqcFrame frame = ParseDiseqc(bytes, length);
    std::string text = HexBytes(bytes, length) + ": " + DescribeFraming(bytes[0]);
    if (!frame.complete) {
        if (length > 1) text += " | " + DescribeAddress(bytes[1]);
        return text + " | incomplete (" + std::to_string(length) + " bytes)";
    }
    return text + " | " + DescribeAddress(frame.address) + " | " + DescribeCommand(frame);
}

std::string DescribeDiseqc(const std::vector<BYTE>& bytes) {
    return DescribeDiseqc(bytes.data(), bytes.size());
}

// Encoding first gives both entry points one description, made from the bytes.
std::string DescribeBlock(const DriverBlock& block) { return DescribeBlockBytes(block.Encode()); }

std::string DescribeBlockBytes(const std::vector<BYTE>& bytes) {
    // Everything below indexes by fixed offsets and relies on the full block size.
    if (bytes.size() != contract::kBlockSize) {
        return "not a request block (" + std::to_string(bytes.size()) + " bytes)";
    }
    const DriverBlock block = DriverBlock::Decode(bytes);
    // Which bytes the command may set; the rest are to be zero.
    bool mayBeSet[contract::kBlockSize] = {};
    // offset + width must stay within the block, as mayBeSet has one flag per byte.
    auto allow = [&mayBeSet](size_t offset, size_t width) {
        for (size_t i = 0; i < width; ++i) mayBeSet[offset + i] = true;
    };
    allow(contract::kCommandOffset, 4);

    std::string text;
    switch (block.command) {
        case contract::kCommandValue:
            text = "value request " + std::to_string(block.value);
            allow(contract::kValueOffset, 4);
            break;
        case contract::kCommandSwitch:
            text = "switch request, selectors " + Hex(block.selector1) + " " + Hex(block.selector2);
            allow(contract::kSelector1Offset, 1);
            allow(contract::kSelector2Offset, 1);
            break;
        case contract::kCommandDiseqc: {
            const size_t length = block.messageLength;
            // The length byte may claim more than the field holds; cutting it to the capacity
            // keeps the reading inside message, while the text still gives the claimed length.
            const size_t shown =
                length < contract::kMessageCapacity ? length : contract::kMessageCapacity;
            text = "DiSEqC, " + std::to_string(length) +
                   " bytes: " + DescribeDiseqc(block.message, shown);
            // Only the bytes within the length are allowed, so non-zero leftovers behind a shorter
            // message are listed as stray.
            allow(contract::kMessageOffset, shown);
            allow(contract::kMessageLengthOffset, 1);
            break;
        }
        default:
            text = "command " + std::to_string(block.command) + " (not a known request)";
            break;
    }
    std::string stray;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // An unknown command allowed nothing but its own field, so its other non-zero bytes are
        // all listed, as decimal offset = hex value.
        if (mayBeSet[i] || bytes[i] == 0) continue;
        stray += (stray.empty() ? "" : ", ") + std::to_string(i) + "=" + Hex(bytes[i]);
    }
    if (!stray.empty()) text += "; stray bytes " + stray;
    return text;
}

}  // namespace sim
