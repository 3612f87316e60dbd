/*
 * Turns a laid-out timeline into SVG text and does no placing of its own. The size, a white ground
 * and empty groups that tell where the panels lie come first, then the shapes in the order the
 * layout added them, which is also the order in which SVG paints them. Texts, tooltips and row
 * names are escaped on the way out, while colours, dash patterns and class names are written as
 * they are and so must already be plain attribute text. The overload that takes the run's input
 * lays it out first.
 */
#include "SvgWriter.h"

#include <sstream>

#include "TextFormat.h"

namespace hostsim {

namespace {

// Serves element text and double-quoted attribute values alike, hence the quote mark. It goes
// through the text once, so the ampersands it adds are not escaped again.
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

// Two decimals: 46.666 is written as 46.67.
std::string Number(double value) { return sim::Format("%.2f", value); }

// The attributes every shape may carry: its role, its zap and pass, its paint.
std::string Common(const Shape& shape) {
    std::string text = std::string(" class=\"") + RoleName(shape.role) +
                       (shape.subclass.empty() ? "" : " " + shape.subclass) +
                       (shape.repeat ? " repeat" : "") + "\"";
    // Zap 0 and pass 0 are real indices; a negative number means the shape belongs to none.
    if (shape.zap >= 0) text += " data-zap=\"" + std::to_string(shape.zap) + "\"";
    if (shape.pass >= 0) text += " data-pass=\"" + std::to_string(shape.pass) + "\"";
    if (!shape.fill.empty()) text += " fill=\"" + shape.fill + "\"";
    if (!shape.stroke.empty()) {
        text += " stroke=\"" + shape.stroke + "\"";
        // A width of 1 is SVG's own default, so it can be left out.
        if (shape.strokeWidth != 1) text += " stroke-width=\"" + Number(shape.strokeWidth) + "\"";
    }
    if (!shape.dash.empty()) text += " stroke-dasharray=\"" + shape.dash + "\"";
    // Fades the fill only. A pale shape with a stroke keeps its outline at full strength.
    if (shape.opacity != 1) text += " fill-opacity=\"" + Number(shape.opacity) + "\"";
    return text;
}

// Closes an element, with its tooltip when it has one.
void Close(std::ostream& svg, const Shape& shape, const char* name) {
    // The caller leaves the start tag open, and name must be the tag it opened. Text elements have
    // contents and close themselves.
    if (shape.title.empty()) {
        svg << "/>\n";
    } else {
        svg << "><title>" << Escape(shape.title) << "</title></" << name << ">\n";
    }
}

void Write(std::ostream& svg, const Shape& shape) {
    switch (shape.kind) {
        case Shape::Kind::Line:
            svg << "<line x1=\"" << Number(shape.x) << "\" y1=\"" << Number(shape.y) << "\" x2=\""
                << Number(shape.x2) << "\" y2=\"" << Number(shape.y2) << "\"" << Common(shape);
            Close(svg, shape, "line");
            break;
        case Shape::Kind::Rect:
            svg << "<rect x=\"" << Number(shape.box.x) << "\" y=\"" << Number(shape.box.y)
                << "\" width=\"" << Number(shape.box.width) << "\" height=\""
                << Number(shape.box.height) << "\"" << Common(shape);
            Close(svg, shape, "rect");
            break;
        case Shape::Kind::Circle:
            svg << "<circle cx=\"" << Number(shape.x) << "\" cy=\"" << Number(shape.y) << "\" r=\""
                << Number(shape.r) << "\"" << Common(shape);
            Close(svg, shape, "circle");
            break;
        case Shape::Kind::Cross: {
            // Two strokes from the centre and r: at 100,50 with r 5 the path runs 95,45 to 105,55,
            // jumps up to 105,45 and ends at 95,55. The centre goes along as data, since the path
            // doesn't state it.
            const double r = shape.r;
            svg << "<path d=\"M" << Number(shape.x - r) << "," << Number(shape.y - r) << " l"
                << Number(2 * r) << "," << Number(2 * r) << " m0," << Number(-2 * r) << " l"
                << Number(-2 * r) << "," << Number(2 * r) << "\" data-x=\"" << Number(shape.x)
                << "\" data-y=\"" << Number(shape.y) << "\"" << Common(shape);
            Close(svg, shape, "path");
            break;
        }
        case Shape::Kind::Text:
            svg << "<text x=\"" << Number(shape.x) << "\" y=\"" << Number(shape.y) << "\"";
            if (shape.anchor != "start") svg << " text-anchor=\"" << shape.anchor << "\"";
            // 11 is the font size TimelineSvg sets on the root element, so the two must change
            // together.
            if (shape.fontSize != 11) svg << " font-size=\"" << Number(shape.fontSize) << "\"";
            svg << Common(shape) << ">" << Escape(shape.text);
            // A zap's label always carries its tooltip, so a reader tells it by that.
            if (!shape.title.empty() || shape.role == Role::ZapLabel)
                svg << "<title>" << Escape(shape.title) << "</title>";
            svg << "</text>\n";
            break;
        case Shape::Kind::Polyline:
            // Without fill "none" SVG would fill the area under the line with black.
            svg << "<polyline fill=\"none\" stroke=\"" << shape.stroke << "\" stroke-width=\""
                << Number(shape.strokeWidth) << "\" points=\"";
            for (const auto& point : shape.points) {
                svg << Number(point.first) << "," << Number(point.second) << " ";
            }
            svg << "\"/>\n";
            break;
    }
}

void Group(std::ostream& svg, const TimelineLayout& layout, const char* name, const Box& box) {
    svg << "<g class=\"" << name << "\" data-x=\"" << Number(box.x) << "\" data-y=\""
        << Number(box.y) << "\" data-width=\"" << Number(box.width) << "\" data-height=\""
        << Number(box.height) << "\"";
    // Compares addresses, not values: only layout.inputs itself gets the row names, a copy of the
    // box would not. Two rows come out as "port 0|port 1".
    if (&box == &layout.inputs) {
        std::string rows;
        for (const std::string& row : layout.rows) rows += (rows.empty() ? "" : "|") + row;
        svg << " data-rows=\"" << Escape(rows) << "\"";
    }
    svg << "/>\n";
}

}  // namespace

std::string TimelineSvg(const TimelineLayout& layout) {
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << Number(layout.width)
        << "\" height=\"" << Number(layout.height) << "\" viewBox=\"0 0 " << Number(layout.width)
        << " " << Number(layout.height) << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    // Must come before the shapes, or it would paint over them.
    svg << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    // Where the plot and its panels lie, for whoever reads the picture back.
    Group(svg, layout, "plot-area", layout.plot);
    if (layout.anglePanel) Group(svg, layout, "angle-panel", layout.angle);
    if (layout.inputPanel) Group(svg, layout, "input-panel", layout.inputs);
    Group(svg, layout, "bus-lane", layout.lane);
    for (const Shape& shape : layout.shapes) Write(svg, shape);
    svg << "</svg>\n";
    return svg.str();
}

std::string TimelineSvg(const TimelineInput& input) { return TimelineSvg(LayOutTimeline(input)); }

}  // namespace hostsim
