/*
 * Prints the closing comparison of a run: what the zaps cost and delivered through the plug-in,
 * next to a host that resends switch and goto. CountBlock builds up one side's cost block by
 * block; WriteZapSummary then reads the finished records and writes the costs, the deliveries and,
 * if a zap was timed, the times to picture. The tables walk the records in order and find a pass's
 * edges by comparing neighbouring pass numbers, so the zaps of one pass must stand together. The
 * counting functions leave out zaps that were not compared or timed.
 */
#include "ZapSummary.h"

#include "ResultNames.h"
#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

// Through the plug-in, which may pause between messages.
std::string PluginColumns(const ZapCost& cost) {
    // Bus and pause times go out in milliseconds, turn time in seconds: busSeconds 0.069 prints as
    // 69.0. The widths 6, 5, 9, 8 and 9 with four spaces make 41, the width WriteCosts gives this
    // side in its top heading, so change them together.
    return Format("%6d %5d %9.1f %8.1f %9.1f", cost.blocks, cost.messages, cost.busSeconds * 1000.0,
                  cost.pauseSeconds * 1000.0, cost.turnSeconds);
}

// A resending host sends each message once and never pauses.
std::string ResendingColumns(const ZapCost& cost) {
    return Format("%6d %5d %9.1f %9.1f", cost.blocks, cost.messages, cost.busSeconds * 1000.0,
                  cost.turnSeconds);
}

std::string Channel(const ZapRecord& zap) {
    // Tested first because a null request has no channel to show; the default tune values would
    // print as if they were one.
    if (zap.nullRequest) return "(no request)";
    std::string text =
        std::to_string(zap.tune.frequency) + " " + PolarisationName(zap.tune.polarisation);
    if (!zap.label.empty()) text += " " + zap.label;
    return text;
}

std::string Zaps(size_t count) { return std::to_string(count) + (count == 1 ? " zap" : " zaps"); }

// Leaves out endAngle, which means nothing as a sum, and waitSeconds and pictureSeconds, which
// PictureTotal adds up: a pictureSeconds of -1 stands for no signal and would shorten a plain sum.
void Add(ZapCost& total, const ZapCost& cost) {
    total.blocks += cost.blocks;
    total.messages += cost.messages;
    total.repeats += cost.repeats;
    total.busSeconds += cost.busSeconds;
    total.pauseSeconds += cost.pauseSeconds;
    total.turnSeconds += cost.turnSeconds;
}

// The rows before a zap: where its pass begins, where the host restarted.
void WriteLeadRows(std::ostream& out, const std::vector<ZapRecord>& zaps, size_t index,
                   const std::vector<PassRecord>& passes) {
    const ZapRecord& zap = zaps[index];
    // Index 0 is tested first, so the record before it is read only where there is one.
    const bool newPass = index == 0 || zaps[index - 1].pass != zap.pass;
    // Zaps before any pass carry -1 and get no heading; the sign is tested before the cast, which
    // would turn -1 into a huge index.
    if (newPass && zap.pass >= 0 && static_cast<size_t>(zap.pass) < passes.size()) {
        const PassRecord& pass = passes[static_cast<size_t>(zap.pass)];
        out << Format("%5d  pass: %s\n", pass.line, pass.name.c_str());
    }
    if (zap.restartLine > 0) {
        out << Format("%5d  (the host restarts: a new plug-in object from here on)\n",
                      zap.restartLine);
    }
}

// '*' in front of a delivery that falls short of the needs.
char Flag(const ZapDelivery& delivery) { return delivery.shortfall.empty() ? ' ' : '*'; }

void WriteCosts(std::ostream& out, const std::vector<ZapRecord>& zaps,
                const std::vector<PassRecord>& passes) {
    // The empty 36 columns cover line, two spaces and channel (5 + 2 + 29), the next 22 the
    // result, so that each side's title stands over its own figures.
    out << Format("%-36s %-22s %-41s | %s\n", "", "", "through the plug-in",
                  "resending switch and goto");
    out << Format("%5s  %-29s %-22s %6s %5s %9s %8s %9s | %6s %5s %9s %9s\n", "line", "channel",
                  "result", "blocks", "msgs", "bus ms", "pause ms", "turn s", "blocks", "msgs",
                  "bus ms", "turn s");
    ZapCost plugin;
    ZapCost resending;
    ZapCost passPlugin;
    ZapCost passResending;
    size_t passZaps = 0;
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapRecord& zap = zaps[i];
        WriteLeadRows(out, zaps, i, passes);
        // The precisions cut long channel and result texts to their columns, so one long label
        // cannot push the figures out of line.
        out << Format("%5d  %-29.29s %-22.22s %s | %s\n", zap.line, Channel(zap).c_str(),
                      ResultName(zap.result).c_str(), PluginColumns(zap.plugin).c_str(),
                      ResendingColumns(zap.resending).c_str());
        Add(plugin, zap.plugin);
        Add(resending, zap.resending);
        Add(passPlugin, zap.plugin);
        Add(passResending, zap.resending);
        ++passZaps;
        // Looks one record ahead; the end of the list is tested first so that nothing past it is
        // read.
        const bool lastOfPass = i + 1 == zaps.size() || zaps[i + 1].pass != zap.pass;
        if (lastOfPass && zap.pass >= 0) {
            out << Format("%5s  %-29s %-22s %s | %s\n", "pass", Zaps(passZaps).c_str(), "",
                          PluginColumns(passPlugin).c_str(),
                          ResendingColumns(passResending).c_str());
        }
        // Also clears the sums of zaps before any pass, which get no subtotal row; otherwise their
        // costs would count towards the first named pass.
        if (lastOfPass) {
            passPlugin = ZapCost();
            passResending = ZapCost();
            passZaps = 0;
        }
    }
    out << Format("%-5s  %-29s %-22s %s | %s\n", "total", Zaps(zaps.size()).c_str(), "",
                  PluginColumns(plugin).c_str(), ResendingColumns(resending).c_str());
    // With no repeats and no pauses in the whole run, the shorter sentence says it all. Comparing
    // with exactly 0 works because a sum of zeros stays exactly zero.
    if (plugin.repeats == 0 && plugin.pauseSeconds == 0) {
        out << Format(
            "The plug-in sent %d DiSEqC messages where a resending host sends %d: %.1f ms of "
            "bus time against %.1f ms; the dish turned %.1f s against %.1f s.\n",
            plugin.messages, resending.messages, plugin.busSeconds * 1000.0,
            resending.busSeconds * 1000.0, plugin.turnSeconds, resending.turnSeconds);
        return;
    }
    out << Format(
        "The plug-in sent %d DiSEqC messages, %d of them repeats that the settings asked for, "
        "where a resending host sends %d: %.1f ms of bus time and %.1f ms of pauses against "
        "%.1f ms; the dish turned %.1f s against %.1f s.\n",
        plugin.messages, plugin.repeats, resending.messages, plugin.busSeconds * 1000.0,
        plugin.pauseSeconds * 1000.0, resending.busSeconds * 1000.0, plugin.turnSeconds,
        resending.turnSeconds);
}

void WriteDeliveries(std::ostream& out, const std::vector<ZapRecord>& zaps,
                     const std::vector<PassRecord>& passes) {
    out << "\nWhat each channel needs and what the card receives once the zap is over:\n";
    out << Format("%5s  %-29s %-30s %-32s %s\n", "line", "channel", "needs",
                  "  through the plug-in", "  from a resending host");
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapRecord& zap = zaps[i];
        WriteLeadRows(out, zaps, i, passes);
        // An unchecked zap shows its reason instead of deliveries, and CountMismatches passes over
        // it too.
        if (!zap.checked) {
            out << Format("%5d  %-29.29s not checked: %s\n", zap.line, Channel(zap).c_str(),
                          zap.uncheckedWhy.c_str());
            continue;
        }
        // Flag, space and 30 characters of text fill the 32 columns of the plug-in's heading.
        // Longer texts are cut here; the lines at the end give them whole for deliveries that fall
        // short.
        out << Format("%5d  %-29.29s %-30.30s %c %-30.30s %c %.30s\n", zap.line,
                      Channel(zap).c_str(), zap.needs.c_str(), Flag(zap.pluginGets),
                      zap.pluginGets.gets.c_str(), Flag(zap.resendingGets),
                      zap.resendingGets.gets.c_str());
    }
    const MismatchCount count = CountMismatches(zaps);
    out << Format("Mismatches: %d through the plug-in, %d from a resending host.\n", count.plugin,
                  count.resending);
    // Goes by the list of passes, so a pass without zaps gets a line of zeros. Mismatches before
    // the first pass are in the total above but in none of these lines.
    for (size_t pass = 0; pass < passes.size(); ++pass) {
        const MismatchCount inPass = CountMismatches(zaps, static_cast<int>(pass));
        out << Format("  pass %s (line %d): %d through the plug-in, %d from a resending host\n",
                      passes[pass].name.c_str(), passes[pass].line, inPass.plugin,
                      inPass.resending);
    }
    for (const ZapRecord& zap : zaps) {
        if (!zap.checked) continue;
        // Holds pointers, so the deliveries are not copied. make_pair turns both literals into
        // const char*, which gives the pairs one type although the texts differ in length.
        for (const auto& side : {std::make_pair("through the plug-in", &zap.pluginGets),
                                 std::make_pair("from a resending host", &zap.resendingGets)}) {
            if (side.second->shortfall.empty()) continue;
            out << "* line " << zap.line << " " << side.first << ": " << side.second->shortfall
                << " wrong; the channel needs " << zap.needs << ", the card gets "
                << side.second->gets << "\n";
        }
    }
}

std::string PictureColumn(double seconds) {
    // Any negative time counts as no signal, as in PictureSum and CountNoSignal.
    return seconds < 0 ? std::string("no signal") : Format("%.2f", seconds);
}

// The times to picture of one side's zaps that had one, added up.
struct PictureSum {
    double seconds = 0;
    int zaps = 0;
    void Add(double pictureSeconds) {
        // Zaps without a picture stay out of both sum and count: 1.50, -1 and 2.25 give 3.75 over
        // 2 zaps.
        if (pictureSeconds < 0) return;
        seconds += pictureSeconds;
        ++zaps;
    }
    // "none" where no zap had a picture: a sum of 0.00 would read as instant.
    std::string Text(const char* unit = "") const {
        return zaps > 0 ? Format("%.2f%s", seconds, unit) : std::string("none");
    }
};

// Each side counts its own zaps with a picture, so the two sums can rest on different zaps; the
// member zaps counts all that were added, with a picture or not.
struct PictureTotal {
    PictureSum plugin;
    PictureSum resending;
    double waits = 0;
    int zaps = 0;
    void Add(const ZapRecord& zap) {
        plugin.Add(zap.plugin.pictureSeconds);
        resending.Add(zap.resending.pictureSeconds);
        waits += zap.plugin.waitSeconds;
        ++zaps;
    }
};

// The no-signal counts come from the caller, since PictureTotal does not keep them.
void WriteTotalRow(std::ostream& out, const char* what, const PictureTotal& total,
                   const MismatchCount& noSignal) {
    out << Format("%5s  %-29s %8.2f %10s %10d | %10s %10d\n", what, Zaps(total.zaps).c_str(),
                  total.waits, total.plugin.Text().c_str(), noSignal.plugin,
                  total.resending.Text().c_str(), noSignal.resending);
}

// Only where the host waited for lock: how soon each zap had a picture.
void WritePictures(std::ostream& out, const std::vector<ZapRecord>& zaps,
                   const std::vector<PassRecord>& passes) {
    out << "\nTime to picture: from each zap's start until the dish stands within 0.5 degrees "
           "of the satellite and the switch is right, within the host's lock wait:\n";
    out << Format("%-36s %-31s | %s\n", "", "  through the plug-in", "resending switch and goto");
    out << Format("%5s  %-29s %8s %10s %10s | %10s %10s\n", "line", "channel", "wait s",
                  "picture s", "no signal", "picture s", "no signal");
    PictureTotal all;
    PictureTotal pass;
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapRecord& zap = zaps[i];
        if (!zap.pictureChecked) continue;
        WriteLeadRows(out, zaps, i, passes);
        out << Format("%5d  %-29.29s %8.2f %10s %10s | %10s %10s\n", zap.line, Channel(zap).c_str(),
                      zap.plugin.waitSeconds, PictureColumn(zap.plugin.pictureSeconds).c_str(),
                      zap.plugin.pictureSeconds < 0 ? "*" : "",
                      PictureColumn(zap.resending.pictureSeconds).c_str(),
                      zap.resending.pictureSeconds < 0 ? "*" : "");
        all.Add(zap);
        pass.Add(zap);
        const bool lastOfPass = i + 1 == zaps.size() || zaps[i + 1].pass != zap.pass;
        if (lastOfPass && zap.pass >= 0) {
            WriteTotalRow(out, "pass", pass, CountNoSignal(zaps, zap.pass));
        }
        if (lastOfPass) pass = PictureTotal();
    }
    // Covers the same timed zaps as the total, so on each side the zaps with a picture and those
    // without add up to the row's zap count.
    const MismatchCount noSignal = CountNoSignal(zaps);
    WriteTotalRow(out, "total", all, noSignal);
    out << Format(
        "Zaps with no signal: %d through the plug-in, %d from a resending host; time to picture, "
        "over the zaps with a picture: %s through the plug-in, %s from a resending host.\n",
        noSignal.plugin, noSignal.resending, all.plugin.Text(" s").c_str(),
        all.resending.Text(" s").c_str());
}

}  // namespace

void CountBlock(ZapCost& cost, const sim::DishAnswer& answer) {
    constexpr BYTE kFramingRepeated = 0xE1;  // a command from the master, sent again
    ++cost.blocks;
    // A block without message bytes adds to blocks alone, and the test also guards bytes[0]. One
    // such block followed by messages framed E0, E1 and E0 gives 4 blocks, 3 messages and 1
    // repeat.
    if (!answer.bytes.empty()) {
        ++cost.messages;
        if (answer.bytes[0] == kFramingRepeated) ++cost.repeats;
        cost.busSeconds += answer.busSeconds;
    }
}

MismatchCount CountNoSignal(const std::vector<ZapRecord>& zaps, int pass) {
    MismatchCount count;
    for (const ZapRecord& zap : zaps) {
        // -2 stands for all zaps because -1 is taken: it selects the zaps before any pass.
        if (!zap.pictureChecked || (pass != -2 && zap.pass != pass)) continue;
        if (zap.plugin.pictureSeconds < 0) ++count.plugin;
        if (zap.resending.pictureSeconds < 0) ++count.resending;
    }
    return count;
}

MismatchCount CountMismatches(const std::vector<ZapRecord>& zaps, int pass) {
    MismatchCount count;
    for (const ZapRecord& zap : zaps) {
        if (!zap.checked || (pass != -2 && zap.pass != pass)) continue;
        // The sides are counted independently, so one zap can add to both.
        if (!zap.pluginGets.shortfall.empty()) ++count.plugin;
        if (!zap.resendingGets.shortfall.empty()) ++count.resending;
    }
    return count;
}

void WriteZapSummary(Transcript& transcript, const std::vector<ZapRecord>& zaps,
                     const std::vector<PassRecord>& passes) {
    transcript.Section("Zap summary");
    std::ostream& out = transcript.Out();
    if (zaps.empty()) {
        out << "no tune requests in this scenario\n";
        return;
    }
    WriteCosts(out, zaps, passes);
    WriteDeliveries(out, zaps, passes);
    // One timed zap is enough for the table, which is written once for the whole run; without any
    // it is left out.
    for (const ZapRecord& zap : zaps) {
        if (!zap.pictureChecked) continue;
        WritePictures(out, zaps, passes);
        break;
    }
}

}  // namespace hostsim
