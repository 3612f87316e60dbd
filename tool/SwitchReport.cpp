/*
 * Puts into words which switch messages a channel's LNB index leads to, for the layout it is
 * given. SwitchLines picks one of three texts: both switches, the uncommitted one alone, or the
 * committed message by itself. Where an uncommitted switch is present, the sample bytes come from
 * MessagesOf, which asks RouteOf for input and port; the committed-only text is fixed and must be
 * kept in step by hand.
 */
#include "SwitchReport.h"

#include <cstdio>

#include "SwitchCascade.h"

namespace sattuner::tool {

namespace {

std::string Hex(BYTE value) {
    char text[4];
    snprintf(text, sizeof text, "%02X", value);
    return text;
}

// The messages a channel of this index on vertical, low band gets.
std::string MessagesOf(ULONG index, const SwitchLayout& layout) {
    // Called just for layouts with an uncommitted switch, which is why that message is built
    // without a test.
    const SwitchRoute route = RouteOf(index, layout);
    std::string uncommitted = "E0 10 39 " + Hex(UncommittedSwitchByte(route));
    if (!layout.committed) return uncommitted;
    // The port sits in bits 2 and 3, so port 3 gives F0 | 0C = FC. Bits 0 and 1 stay clear for
    // vertical and low band.
    const std::string committed =
        "E0 10 38 " + Hex(static_cast<BYTE>(route.named ? 0xF0 | route.port << 2 : 0xF0));
    return layout.uncommittedFirst ? uncommitted + ", then " + committed
                                   : committed + ", then " + uncommitted;
}

}  // namespace

std::vector<std::string> SwitchLines(const SwitchLayout& layout) {
    std::vector<std::string> lines;
    if (layout.uncommitted && layout.committed) {
        lines.push_back(std::string("switches: an uncommitted switch (DiSEqC 1.1) and a committed "
                                    "one, the ") +
                        (layout.uncommittedFirst ? "uncommitted" : "committed") +
                        " one nearer the card");
        lines.push_back("  LNB index N, 0 to 63: uncommitted input N / 4, committed port N % 4");
        // 0 and 1 differ in the port, 4 is the first to move to input 1, and 63 is the last: input
        // 15, port 3.
        for (const ULONG index : {0UL, 1UL, 4UL, 63UL}) {
            const SwitchRoute route = RouteOf(index, layout);
            lines.push_back("    LNB index " + std::to_string(index) + ": input " +
                            std::to_string(route.input) + ", port " + std::to_string(route.port) +
                            ": " + MessagesOf(index, layout));
        }
        lines.push_back(
            "  the committed byte +2 for horizontal or left-hand polarisation, +1 for "
            "the high band");
        // 64 is the first index past the range, so it stands for all the others; with the
        // uncommitted switch alone, 16 does the same.
        lines.push_back("  any other LNB index names no input: " + MessagesOf(64, layout));
    } else if (layout.uncommitted) {
        lines.push_back("switches: an uncommitted switch (DiSEqC 1.1) alone");
        lines.push_back(
            "  LNB index 0 to 15: uncommitted input 0 to 15 (E0 10 39 F0 to FF); no "
            "committed message");
        lines.push_back("  any other LNB index names no input: " + MessagesOf(16, layout));
    } else {
        lines.push_back(layout.committed
                            ? "switches: a committed switch (DiSEqC 1.0)"
                            : "switches: none named in [Switch]; the plug-in still sends the "
                              "committed switch's message:");
        lines.push_back(
            "  LNB index 0, 1, 2, 3: committed port 0, 1, 2, 3 (E0 10 38 F0, F4, F8, "
            "FC;");
        lines.push_back("  +2 for horizontal or left-hand polarisation, +1 for the high band)");
        lines.push_back(
            "  any other LNB index: E0 10 38 F0 with the polarisation and band bits "
            "off");
    }
    return lines;
}

}  // namespace sattuner::tool
