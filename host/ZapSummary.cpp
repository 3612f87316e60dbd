/*
 * Sets the plug-in beside a host that resends switch and goto on every zap, in two fixed-width
 * tables. WriteCosts lists what each zap cost and the totals; WriteDeliveries lists needs against
 * what the card gets, then the mismatch count and a full sentence for each shortfall. An empty
 * shortfall string means a match, and the flags, the count and the sentences all go by it. Zaps
 * that were not checked count in the costs but not in the mismatches.
 */
#include "ZapSummary.h"

#include "ResultNames.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

// These widths repeat those of the "blocks, msgs, bus ms, turn s" headings in WriteCosts; change
// both together.
std::string Columns(const ZapCost& cost) {
    return Format("%6d %5d %9.1f %9.1f", cost.blocks, cost.messages, cost.busSeconds * 1000.0,
                  cost.turnSeconds);
}

std::string Channel(const ZapRecord& zap) {
    // Leaves before the tune values are read, since a null request brought none.
    if (zap.nullRequest) return "(no request)";
    std::string text =
        std::to_string(zap.tune.frequency) + " " + PolarisationName(zap.tune.polarisation);
    if (!zap.label.empty()) text += " " + zap.label;
    return text;
}

// endAngle is left out: it is a position, and a sum of positions would mean nothing.
void Add(ZapCost& total, const ZapCost& cost) {
    total.blocks += cost.blocks;
    total.messages += cost.messages;
    total.busSeconds += cost.busSeconds;
    total.turnSeconds += cost.turnSeconds;
}

// The row that shows where the host restarted, before the zap that follows.
void WriteRestart(std::ostream& out, const ZapRecord& zap) {
    if (zap.restartLine > 0) {
        out << Format("%5d  (the host restarts: a new plug-in object from here on)\n",
                      zap.restartLine);
    }
}

// '*' in front of a delivery that falls short of the needs.
char Flag(const ZapDelivery& delivery) { return delivery.shortfall.empty() ? ' ' : '*'; }

void WriteCosts(std::ostream& out, const std::vector<ZapRecord>& zaps) {
    out << Format("%-36s %-22s %-33s | %s\n", "", "", "through the plug-in",
                  "resending switch and goto");
    out << Format("%5s  %-29s %-22s %6s %5s %9s %9s | %6s %5s %9s %9s\n", "line", "channel",
                  "result", "blocks", "msgs", "bus ms", "turn s", "blocks", "msgs", "bus ms",
                  "turn s");
    ZapCost plugin;
    ZapCost resending;
    for (const ZapRecord& zap : zaps) {
        WriteRestart(out, zap);
        // The precision in %-29.29s cuts long text as well as padding short text, so a long
        // channel label cannot push the numbers out of their columns.
        out << Format("%5d  %-29.29s %-22.22s %s | %s\n", zap.line, Channel(zap).c_str(),
                      ResultName(zap.result).c_str(), Columns(zap.plugin).c_str(),
                      Columns(zap.resending).c_str());
        // Every zap is added, whatever its result, so the totals match the rows above them.
        Add(plugin, zap.plugin);
        Add(resending, zap.resending);
    }
    out << Format("%-5s  %-29s %-22s %s | %s\n", "total",
                  (std::to_string(zaps.size()) + (zaps.size() == 1 ? " zap" : " zaps")).c_str(), "",
                  Columns(plugin).c_str(), Columns(resending).c_str());
    out << Format(
        "The plug-in sent %d DiSEqC messages where a resending host sends %d: %.1f ms of "
        "bus time against %.1f ms; the dish turned %.1f s against %.1f s.\n",
        plugin.messages, resending.messages, plugin.busSeconds * 1000.0,
        resending.busSeconds * 1000.0, plugin.turnSeconds, resending.turnSeconds);
}

void WriteDeliveries(std::ostream& out, const std::vector<ZapRecord>& zaps) {
    out << "\nWhat each channel needs and what the card receives once the zap is over:\n";
    out << Format("%5s  %-29s %-30s %-32s %s\n", "line", "channel", "needs",
                  "  through the plug-in", "  from a resending host");
    for (const ZapRecord& zap : zaps) {
        WriteRestart(out, zap);
        // The reason takes the place of the remaining columns, as there are no deliveries to
        // compare.
        if (!zap.checked) {
            out << Format("%5d  %-29.29s not checked: %s\n", zap.line, Channel(zap).c_str(),
                          zap.uncheckedWhy.c_str());
            continue;
        }
        // The flag, a space and 30 characters of text fill the 32 columns of the plug-in heading,
        // whose two leading blanks stand over the flag.
        out << Format("%5d  %-29.29s %-30.30s %c %-30.30s %c %.30s\n", zap.line,
                      Channel(zap).c_str(), zap.needs.c_str(), Flag(zap.pluginGets),
                      zap.pluginGets.gets.c_str(), Flag(zap.resendingGets),
                      zap.resendingGets.gets.c_str());
    }
    const MismatchCount count = CountMismatches(zaps);
    out << Format("Mismatches: %d through the plug-in, %d from a resending host.\n", count.plugin,
                  count.resending);
    // A second pass gives the needs and deliveries in full, because the table cuts them to 30
    // characters.
    for (const ZapRecord& zap : zaps) {
        if (!zap.checked) continue;
        // Both pairs need the same type for the braced list; they hold pointers into zap, so the
        // deliveries are not copied. A zap that falls short on both sides gets two lines.
        for (const auto& side : {std::make_pair("through the plug-in", &zap.pluginGets),
                                 std::make_pair("from a resending host", &zap.resendingGets)}) {
            if (side.second->shortfall.empty()) continue;
            out << "* line " << zap.line << " " << side.first << ": " << side.second->shortfall
                << " wrong; the channel needs " << zap.needs << ", the card gets "
                << side.second->gets << "\n";
        }
    }
}

}  // namespace

// The two sides are counted independently, so one zap can add to both.
MismatchCount CountMismatches(const std::vector<ZapRecord>& zaps) {
    MismatchCount count;
    for (const ZapRecord& zap : zaps) {
        if (!zap.checked) continue;
        if (!zap.pluginGets.shortfall.empty()) ++count.plugin;
        if (!zap.resendingGets.shortfall.empty()) ++count.resending;
    }
    return count;
}

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps) {
    transcript.Section("Zap summary");
    std::ostream& out = transcript.Out();
    // Without zaps the section holds just this sentence, with no headings or zero totals.
    if (zaps.empty()) {
        out << "no tune requests in this scenario\n";
        return;
    }
    WriteCosts(out, zaps);
    WriteDeliveries(out, zaps);
}

}  // namespace hostsim
