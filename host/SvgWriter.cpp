#include "SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "TextFormat.h"

namespace hostsim {

namespace {

constexpr double kWidth = 1200;
constexpr double kHeight = 470;
constexpr double kLeft = 70;
constexpr double kRight = 20;
constexpr double kTop = 50;
constexpr double kPlotBottom = 320;
constexpr double kLaneTop = 360;
constexpr double kLaneBottom = 400;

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

// A tick spacing of 1, 2 or 5 times a power of ten giving about `count` ticks.
double TickStep(double span, int count) {
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) return factor * power;
    }
    return 10 * power;
}

const char* ColourOf(const sim::BusMessage& message) {
    if (message.bytes.size() < 2) return "#888888";
    const unsigned address = message.bytes[1];
    if (address >= 0x30 && address <= 0x32) return "#d9730d";  // positioner
    if (address >= 0x10 && address <= 0x18) return "#2b6cb0";  // switch and LNB
    return "#888888";
}

}  // namespace

std::string TimelineSvg(const std::vector<sim::DishMotion>& motions,
                        const std::vector<sim::BusMessage>& messages,
                        const std::vector<ZapMark>& zaps, double endTime) {
    double end = endTime;
    for (const sim::DishMotion& motion : motions) end = std::max(end, motion.end);
    if (end <= 0) end = 1;

    // The dish's path: turning stretches joined by rests.
    std::vector<std::pair<double, double>> points;
    for (const sim::DishMotion& motion : motions) {
        if (!points.empty()) points.push_back({motion.start, points.back().second});
        points.push_back({motion.start, motion.fromAngle});
        points.push_back({motion.end, motion.toAngle});
    }
    if (points.empty()) points.push_back({0, 0});
    points.push_back({end, points.back().second});

    double low = -5;
    double high = 5;
    for (const auto& point : points) {
        low = std::min(low, point.second);
        high = std::max(high, point.second);
    }
    const double angleStep = TickStep(high - low, 6);
    low = std::floor(low / angleStep) * angleStep;
    high = std::ceil(high / angleStep) * angleStep;

    const double plotWidth = kWidth - kLeft - kRight;
    auto x = [&](double time) { return kLeft + time / end * plotWidth; };
    auto y = [&](double angle) {
        return kPlotBottom - (angle - low) / (high - low) * (kPlotBottom - kTop);
    };

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\""
        << kHeight << "\" viewBox=\"0 0 " << kWidth << " " << kHeight
        << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    svg << "<text x=\"" << kLeft
        << "\" y=\"20\" font-size=\"14\">Dish angle (degrees, east "
           "up) and DiSEqC bus messages over simulated time</text>\n";

    // Angle grid.
    for (double angle = low; angle <= high + angleStep / 2; angle += angleStep) {
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kWidth - kRight << "\" y1=\""
            << Number(y(angle)) << "\" y2=\"" << Number(y(angle)) << "\" stroke=\""
            << (std::fabs(angle) < 1e-9 ? "#999999" : "#e5e5e5") << "\"/>\n";
        svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << Number(y(angle) + 4)
            << "\" text-anchor=\"end\">" << Label(angle) << "</text>\n";
    }
    // Time axis.
    const double timeStep = TickStep(end, 10);
    for (double time = 0; time <= end + timeStep / 2; time += timeStep) {
        svg << "<line x1=\"" << Number(x(time)) << "\" x2=\"" << Number(x(time)) << "\" y1=\""
            << kLaneBottom << "\" y2=\"" << kLaneBottom + 5 << "\" stroke=\"black\"/>\n";
        svg << "<text x=\"" << Number(x(time)) << "\" y=\"" << kLaneBottom + 18
            << "\" text-anchor=\"middle\">" << Label(time) << " s</text>\n";
    }
    svg << "<text x=\"" << kLeft - 6 << "\" y=\"" << (kLaneTop + kLaneBottom) / 2 + 4
        << "\" text-anchor=\"end\">bus</text>\n";
    svg << "<rect x=\"" << kLeft << "\" y=\"" << kLaneTop << "\" width=\"" << plotWidth
        << "\" height=\"" << kLaneBottom - kLaneTop << "\" fill=\"none\" stroke=\"#cccccc\"/>\n";

    // Zap markers, their labels on three staggered rows so close zaps stay legible.
    for (size_t i = 0; i < zaps.size(); ++i) {
        const double at = x(zaps[i].time);
        const double row = kTop - 22 + static_cast<double>(i % 3) * 9;
        svg << "<line x1=\"" << Number(at) << "\" x2=\"" << Number(at) << "\" y1=\"" << row + 2
            << "\" y2=\"" << kLaneBottom << "\" stroke=\"#38a169\" stroke-dasharray=\"4 3\"/>\n";
        svg << "<text x=\"" << Number(at + 3) << "\" y=\"" << Number(row) << "\" fill=\"#38a169\">"
            << Escape(zaps[i].label) << "</text>\n";
    }

    // The dish's angle.
    svg << "<polyline fill=\"none\" stroke=\"#c53030\" stroke-width=\"2\" points=\"";
    for (const auto& point : points) {
        svg << Number(x(point.first)) << "," << Number(y(point.second)) << " ";
    }
    svg << "\"/>\n";

    // Bus messages, at least visible however short.
    for (const sim::BusMessage& message : messages) {
        const double width = std::max(1.5, x(message.start + message.seconds) - x(message.start));
        svg << "<rect x=\"" << Number(x(message.start)) << "\" y=\"" << kLaneTop + 4
            << "\" width=\"" << Number(width) << "\" height=\"" << kLaneBottom - kLaneTop - 8
            << "\" fill=\"" << ColourOf(message) << "\"><title>";
        for (size_t i = 0; i < message.bytes.size(); ++i) {
            char hex[4];
            snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", message.bytes[i]);
            svg << hex;
        }
        svg << " at " << Number(message.start) << " s</title></rect>\n";
    }
    svg << "<text x=\"" << kLeft << "\" y=\"" << kHeight - 12
        << "\"><tspan fill=\"#2b6cb0\">switch</tspan>  <tspan fill=\"#d9730d\">positioner"
           "</tspan>  <tspan fill=\"#888888\">other</tspan>  <tspan fill=\"#38a169\">zap"
           "</tspan>  <tspan fill=\"#c53030\">dish angle</tspan></text>\n";
    svg << "</svg>\n";
    return svg.str();
}

}  // namespace hostsim
