#include "SwitchReport.h"

namespace sattuner::tool {

std::vector<std::string> SwitchLines(const SwitchLayout& layout) {
    std::vector<std::string> lines;
    if (layout.uncommitted) {
        std::string cable = layout.committed
                                ? std::string("an uncommitted and a committed switch, the ") +
                                      (layout.uncommittedFirst ? "uncommitted" : "committed") +
                                      " one nearer the card"
                                : std::string("an uncommitted switch alone");
        lines.push_back("switches: " + cable);
        // The plug-in reads the layout, but its channel changes and the
        // host's SetSwitch select through the committed switch's message.
        lines.push_back("  this plug-in selects through the committed switch's message only:");
    } else if (layout.committed) {
        lines.push_back("switches: a committed switch (DiSEqC 1.0)");
    } else {
        lines.push_back("switches: none named in [Switch]; the plug-in still sends the");
        lines.push_back("  committed switch's message:");
    }
    lines.push_back("  LNB index 0, 1, 2, 3: committed port 0, 1, 2, 3 (E0 10 38 F0, F4, F8, FC;");
    lines.push_back("  +2 for horizontal or left-hand polarisation, +1 for the high band)");
    lines.push_back("  any other LNB index: E0 10 38 F0 with the polarisation and band bits off");
    return lines;
}

}  // namespace sattuner::tool
