#include "ZapSummary.h"

#include <cmath>

#include "ResultNames.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

std::string Columns(const ZapCost& cost) {
    return Format("%6d %5d %9.1f %9.1f", cost.blocks, cost.messages, cost.busSeconds * 1000.0,
                  cost.turnSeconds);
}

std::string Channel(const ZapRecord& zap) {
    if (zap.nullRequest) return "(no request)";
    std::string text =
        std::to_string(zap.tune.frequency) + " " + PolarisationName(zap.tune.polarisation);
    if (!zap.label.empty()) text += " " + zap.label;
    return text;
}

void Add(ZapCost& total, const ZapCost& cost) {
    total.blocks += cost.blocks;
    total.messages += cost.messages;
    total.busSeconds += cost.busSeconds;
    total.turnSeconds += cost.turnSeconds;
}

}  // namespace

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps) {
    transcript.Section("Zap summary");
    std::ostream& out = transcript.Out();
    if (zaps.empty()) {
        out << "no tune requests in this scenario\n";
        return;
    }
    out << Format("%-36s %-22s %-33s | %s\n", "", "", "through the plug-in",
                  "resending switch and goto");
    out << Format("%5s  %-29s %-22s %6s %5s %9s %9s | %6s %5s %9s %9s\n", "line", "channel",
                  "result", "blocks", "msgs", "bus ms", "turn s", "blocks", "msgs", "bus ms",
                  "turn s");
    ZapCost plugin;
    ZapCost resending;
    std::vector<const ZapRecord*> apart;
    for (const ZapRecord& zap : zaps) {
        const bool differs = std::fabs(zap.plugin.endAngle - zap.resending.endAngle) > 0.05;
        out << Format("%5d%c %-29.29s %-22.22s %s | %s\n", zap.line, differs ? '*' : ' ',
                      Channel(zap).c_str(), ResultName(zap.result).c_str(),
                      Columns(zap.plugin).c_str(), Columns(zap.resending).c_str());
        Add(plugin, zap.plugin);
        Add(resending, zap.resending);
        if (differs) apart.push_back(&zap);
    }
    out << Format("%-5s  %-29s %-22s %s | %s\n", "total",
                  (std::to_string(zaps.size()) + (zaps.size() == 1 ? " zap" : " zaps")).c_str(), "",
                  Columns(plugin).c_str(), Columns(resending).c_str());
    out << Format(
        "The plug-in sent %d DiSEqC messages where a resending host sends %d: %.1f ms of "
        "bus time against %.1f ms; the dish turned %.1f s against %.1f s.\n",
        plugin.messages, resending.messages, plugin.busSeconds * 1000.0,
        resending.busSeconds * 1000.0, plugin.turnSeconds, resending.turnSeconds);
    for (const ZapRecord* zap : apart) {
        out << "* line " << zap->line << ": the dish ends at "
            << sim::DishModel::FormatAngle(zap->plugin.endAngle) << ", a resending host's at "
            << sim::DishModel::FormatAngle(zap->resending.endAngle) << "\n";
    }
}

}  // namespace hostsim
