/*
 * Builds a whole run as one SVG string. TimelineSvg first settles the time and angle ranges, then
 * the layout from top to bottom, because the number of label rows decides how far down the plot
 * and the bus lane sit, and only then writes elements. The lambdas x and y turn seconds and
 * degrees into picture units, so the ranges they read must be final before the first use. SVG
 * paints in document order: grid and satellite lines go first, and the dish's path, the zap marks
 * and the bus messages lie over them.
 */
#include "SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "TextFormat.h"

namespace hostsim {

namespace {

// Lengths are in SVG user units. The picture's height is not among them, since it grows with the
// rows of zap labels.
constexpr double kWidth = 1200;
constexpr double kLeft = 70;
constexpr double kTitleBottom = 30;
constexpr double kRowHeight = 13;  // one row of zap labels
constexpr double kPlotHeight = 280;
constexpr double kLaneHeight = 40;
constexpr double kCharWidth = 6.5;  // generous for 11 px sans-serif, so labels never touch
constexpr double kMargin = 4;       // nothing comes closer to the picture's edge

constexpr char kDishColour[] = "#2d3748";
constexpr char kZapColour[] = "#38a169";
constexpr char kMismatchColour[] = "#e53e3e";
constexpr char kUncheckedColour[] = "#a0aec0";
constexpr char kSatelliteColour[] = "#805ad5";

// One pass over the bytes, so the ampersand of an entity just written is not escaped again. Bytes
// of multi-byte characters pass through unchanged.
std::string Escape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Number(double value) { return sim::Format("%.2f", value); }

// Tick labels: no trailing zeros.
std::string Label(double value) { return sim::Format("%g", std::fabs(value) < 1e-9 ? 0.0 : value); }

// Counts bytes, not characters, so a name with multi-byte letters is taken as wider than it is.
// "Astra 19.2E" has 11 bytes and gives 71.5.
double TextWidth(const std::string& text) { return static_cast<double>(text.size()) * kCharWidth; }

// A tick spacing of 1, 2 or 5 times a power of ten giving about `count` ticks.
double TickStep(double span, int count) {
    // span must be above zero, or the logarithm has no finite value. Both callers see to that: the
    // angle range spans at least 10 and the end time is positive.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // Takes the first candidate that is not below raw, so the span holds at most about count
    // steps. A span of 35 with count 6 gives raw 5.83 and power 1; 1, 2 and 5 are too small, so
    // the step is 10.
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) return factor * power;
    }
    return 10 * power;
}

// The second byte of a DiSEqC message is the address; a message too short to have one is drawn as
// "other". The three colours are repeated in the legend of TimelineSvg and must change there too.
const char* ColourOf(const sim::BusMessage& message) {
    if (message.bytes.size() < 2) return "#888888";
    const unsigned address = message.bytes[1];
    if (address >= 0x30 && address <= 0x32) return "#d9730d";  // positioner
    if (address >= 0x10 && address <= 0x18) return "#2b6cb0";  // switch and LNB
    return "#888888";
}

// A zap's label, placed on the first row where it clears the labels before it.
struct PlacedLabel {
    std::string text;
    double x = 0;  // start of the text
    int row = 0;
};

// Labels are placed in the order of zaps, and at[i] belongs to zaps[i]. The result keeps that
// order, which lets TimelineSvg use one index for a zap, its x and its label.
std::vector<PlacedLabel> PlaceLabels(const std::vector<ZapMark>& zaps,
                                     const std::vector<double>& at, double right) {
    std::vector<PlacedLabel> placed;
    std::vector<double> rowEnds;
    for (size_t i = 0; i < zaps.size(); ++i) {
        PlacedLabel label;
        label.text = zaps[i].label + (zaps[i].mismatch ? " (mismatch)" : "");
        const double width = TextWidth(label.text);
        // Beside its line, pulled left where it would run off the picture.
        label.x = std::max(kMargin, std::min(at[i] + 3, right - width));
        size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] + 8 > label.x) ++row;
        if (row == rowEnds.size()) rowEnds.push_back(0);
        rowEnds[row] = label.x + width;
        label.row = static_cast<int>(row);
        placed.push_back(label);
    }
    return placed;
}

}  // namespace

std::string TimelineSvg(const std::vector<sim::DishMotion>& motions,
                        const std::vector<sim::BusMessage>& messages,
                        const std::vector<ZapMark>& zaps,
                        const std::vector<SatelliteLine>& satellites, double endTime) {
    double end = endTime;
    for (const sim::DishMotion& motion : motions) end = std::max(end, motion.end);
    for (const ZapMark& zap : zaps) end = std::max(end, zap.endTime);
    // An empty run still gets a one-second axis; x divides by end and TickStep takes its
    // logarithm.
    if (end <= 0) end = 1;

    // The dish's path: turning stretches joined by rests.
    std::vector<std::pair<double, double>> points;
    for (const sim::DishMotion& motion : motions) {
        // Holds the last angle until the next motion starts. Turning 0 to 19 degrees in seconds 2
        // to 5 and on from second 10 gives (2,0), (5,19), (10,19), so the rest shows as a level
        // line.
        if (!points.empty()) points.push_back({motion.start, points.back().second});
        points.push_back({motion.start, motion.fromAngle});
        points.push_back({motion.end, motion.toAngle});
    }
    // Without motions the path is a level line at 0 degrees. This also makes back() valid on the
    // next line.
    if (points.empty()) points.push_back({0, 0});
    points.push_back({end, points.back().second});

    // Every angle drawn lies inside the plot.
    double low = -5;
    double high = 5;
    for (const auto& point : points) {
        low = std::min(low, point.second);
        high = std::max(high, point.second);
    }
    for (const SatelliteLine& satellite : satellites) {
        low = std::min(low, satellite.angle);
        high = std::max(high, satellite.angle);
    }
    for (const ZapMark& zap : zaps) {
        // needAngle has a meaning only with needsDish; its default of 0 is no wanted position.
        if (!zap.needsDish) continue;
        low = std::min(low, zap.needAngle);
        high = std::max(high, zap.needAngle);
    }
    const double angleStep = TickStep(high - low, 6);
    // Rounds outwards to multiples of the step, so grid lines fall on both edges and on 0. A range
    // of -5 to 30 has step 10 and becomes -10 to 30.
    low = std::floor(low / angleStep) * angleStep;
    high = std::ceil(high / angleStep) * angleStep;

    // The satellites' names sit right of the plot.
    double nameWidth = 0;
    for (const SatelliteLine& satellite : satellites) {
        nameWidth = std::max(nameWidth, TextWidth(satellite.name));
    }
    // Room for the longest name, its gap and the edge margin, but never less than 24. With "Astra
    // 19.2E" as the longest that is 71.5 + 12 + 4 = 87.5, so the plot ends at 1112.5.
    const double plotRight = kWidth - std::max(24.0, nameWidth + 12 + kMargin);
    const double plotWidth = plotRight - kLeft;
    auto x = [&](double time) { return kLeft + time / end * plotWidth; };

    std::vector<double> zapX;
    for (const ZapMark& zap : zaps) zapX.push_back(x(zap.time));
    // Labels may reach past the plot up to the picture's margin, as they stand above the
    // satellites' names.
    const std::vector<PlacedLabel> labels = PlaceLabels(zaps, zapX, kWidth - kMargin);
    int rows = 0;
    for (const PlacedLabel& label : labels) rows = std::max(rows, label.row + 1);
    auto rowBaseline = [&](int row) { return kTitleBottom + kRowHeight * (row + 1) - 2; };

    // Everything below hangs on the row count. Two rows put the plot at 68 to 348, the lane at 368
    // to 408 and the picture's height at 466.
    const double plotTop = kTitleBottom + kRowHeight * rows + 12;
    const double plotBottom = plotTop + kPlotHeight;
    const double laneTop = plotBottom + 20;
    const double laneBottom = laneTop + kLaneHeight;
    const double height = laneBottom + 58;
    // SVG's y grows downwards, so the angle is subtracted from the bottom: low lands on plotBottom
    // and high on plotTop.
    auto y = [&](double angle) {
        return plotBottom - (angle - low) / (high - low) * (plotBottom - plotTop);
    };

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << Number(height) << "\" viewBox=\"0 0 " << kWidth << " " << Number(height)
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "<text x=\"" << kLeft
        << "\" y=\"20\" font-size=\"14\">Dish angle (degrees, east up), the satellites, and "
           "DiSEqC bus messages over simulated time</text>\n";

    // Angle grid.
    for (double angle = low; angle <= high + angleStep / 2; angle += angleStep) {
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << Number(plotRight) << "\" y1=\""
            << Number(y(angle)) << "\" y2=\"" << Number(y(angle)) << "\" stroke=\""
            << (std::fabs(angle) < 1e-9 ? "#999999" : "#e5e5e5") << "\"/>\n";
        svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << Number(y(angle) + 4)
            << "\" text-anchor=\"end\">" << Label(angle) << "</text>\n";
    }

    // Satellites: a line at each motor angle, names kept apart.
    std::vector<SatelliteLine> byHeight = satellites;
    // Highest angle first means top to bottom in the picture, the order both passes over the names
    // rely on.
    std::sort(byHeight.begin(), byHeight.end(),
              [](const SatelliteLine& a, const SatelliteLine& b) { return a.angle > b.angle; });
    std::vector<double> nameY;
    for (const SatelliteLine& satellite : byHeight) {
        double at = y(satellite.angle) + 4;
        // Names stay at least 12 apart. Lines at 200 and 205 want baselines 204 and 209; the
        // second is pushed to 216.
        if (!nameY.empty()) at = std::max(at, nameY.back() + 12);
        nameY.push_back(at);
    }
    // Names pushed below the plot move back up together.
    for (size_t i = nameY.size(); i-- > 0;) {
        const double limit = i + 1 < nameY.size() ? nameY[i + 1] - 12 : plotBottom + 4;
        nameY[i] = std::min(nameY[i], limit);
    }
    for (size_t i = 0; i < byHeight.size(); ++i) {
        // The line stays at the true angle; only the name may have moved.
        const double line = y(byHeight[i].angle);
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << Number(plotRight) << "\" y1=\""
            << Number(line) << "\" y2=\"" << Number(line) << "\" stroke=\"" << kSatelliteColour
            << "\" stroke-dasharray=\"2 3\"/>\n";
        svg << "<text x=\"" << Number(plotRight + 6) << "\" y=\"" << Number(nameY[i])
            << "\" fill=\"" << kSatelliteColour << "\">" << Escape(byHeight[i].name) << "</text>\n";
    }

    // Time axis.
    const double timeStep = TickStep(end, 10);
    for (double time = 0; time <= end + 1e-9; time += timeStep) {
        svg << "<line x1=\"" << Number(x(time)) << "\" x2=\"" << Number(x(time)) << "\" y1=\""
            << Number(laneBottom) << "\" y2=\"" << Number(laneBottom + 5)
            << "\" stroke=\"black\"/>\n";
        svg << "<text x=\"" << Number(x(time)) << "\" y=\"" << Number(laneBottom + 18)
            << "\" text-anchor=\"middle\">" << Label(time) << " s</text>\n";
    }
    svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << Number((laneTop + laneBottom) / 2 + 4)
        << "\" text-anchor=\"end\">bus</text>\n";
    svg << "<rect x=\"" << kLeft << "\" y=\"" << Number(laneTop) << "\" width=\""
        << Number(plotWidth) << "\" height=\"" << kLaneHeight
        << "\" fill=\"none\" stroke=\"#cccccc\"/>\n";

    // Zap markers with their labels.
    for (size_t i = 0; i < zaps.size(); ++i) {
        // A mismatch is tested first, so it shows whatever checked says.
        const char* colour = zaps[i].mismatch  ? kMismatchColour
                             : zaps[i].checked ? kZapColour
                                               : kUncheckedColour;
        const double baseline = rowBaseline(labels[i].row);
        svg << "<line x1=\"" << Number(zapX[i]) << "\" x2=\"" << Number(zapX[i]) << "\" y1=\""
            << Number(baseline + 3) << "\" y2=\"" << Number(laneBottom) << "\" stroke=\"" << colour
            << "\" stroke-dasharray=\"4 3\"/>\n";
        // The nested title holds the note, which viewers commonly show as a tooltip.
        svg << "<text x=\"" << Number(labels[i].x) << "\" y=\"" << Number(baseline) << "\" fill=\""
            << colour << "\">" << Escape(labels[i].text) << "<title>" << Escape(zaps[i].note)
            << "</title></text>\n";
    }

    // The dish's angle.
    svg << "<polyline fill=\"none\" stroke=\"" << kDishColour << "\" stroke-width=\"2\" points=\"";
    for (const auto& point : points) {
        svg << Number(x(point.first)) << "," << Number(y(point.second)) << " ";
    }
    svg << "\"/>\n";

    // Where each zap needs the dish once it is over; a cross where it isn't
    // there, or where the switch input is wrong.
    for (const ZapMark& zap : zaps) {
        if (!zap.checked) continue;
        const double at = x(zap.endTime);
        // A zap that needs no stored position has no angle to mark, so its cross goes just below
        // the plot's top edge. If it has no mismatch, nothing is drawn for it here.
        const double where = zap.needsDish ? y(zap.needAngle) : plotTop + 8;
        if (zap.mismatch) {
            // Relative moves: a stroke down to the right, a jump up by 10, then a stroke down to
            // the left, which centres the cross on the point.
            svg << "<path d=\"M" << Number(at - 5) << "," << Number(where - 5) << " l10,10 m0,-10 "
                << "l-10,10\" stroke=\"" << kMismatchColour << "\" stroke-width=\"2.5\"/>\n";
        } else if (zap.needsDish) {
            svg << "<circle cx=\"" << Number(at) << "\" cy=\"" << Number(where)
                << "\" r=\"4\" fill=\"" << kZapColour << "\"/>\n";
        }
    }

    // Bus messages, at least visible however short.
    for (const sim::BusMessage& message : messages) {
        // The length is a difference of two x values because x also adds the left margin.
        const double width = std::max(1.5, x(message.start + message.seconds) - x(message.start));
        svg << "<rect x=\"" << Number(x(message.start)) << "\" y=\"" << Number(laneTop + 4)
            << "\" width=\"" << Number(width) << "\" height=\"" << kLaneHeight - 8 << "\" fill=\""
            << ColourOf(message) << "\"><title>";
        for (size_t i = 0; i < message.bytes.size(); ++i) {
            // Holds a space, two hex digits and the NUL, the most one byte needs.
            char hex[4];
            snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", message.bytes[i]);
            svg << hex;
        }
        svg << " at " << Number(message.start) << " s</title></rect>\n";
    }
    const std::pair<const char*, const char*> legend[] = {
        {"#2b6cb0", "switch message"},
        {"#d9730d", "positioner message"},
        {"#888888", "other message"},
        {kZapColour, "zap, and the satellite it needs (dot)"},
        {kUncheckedColour, "zap that failed (not checked)"},
        {kMismatchColour, "mismatch (cross)"},
        {kSatelliteColour, "satellite"},
        {kDishColour, "dish angle"},
    };
    svg << "<text x=\"" << kLeft << "\" y=\"" << Number(height - 12) << "\">";
    for (size_t i = 0; i < sizeof legend / sizeof legend[0]; ++i) {
        // The entries have no x of their own; each follows the text before it, with dx as the gap.
        svg << "<tspan" << (i ? " dx=\"14\"" : "") << " fill=\"" << legend[i].first << "\">"
            << legend[i].second << "</tspan>";
    }
    svg << "</text>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace hostsim
