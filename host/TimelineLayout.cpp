/*
 * Places the whole picture before a line of it is written out: the run's zaps, dish motions,
 * passes and bus messages become shapes with coordinates. Widths are settled first, because the
 * names at the sides fix the plot's width, that fixes the time axis, and the axis decides how many
 * rows of zap labels push the panels down. TimeAxis maps simulated time to x, and Builder appends
 * the shapes in painting order, so later ones lie on top. Zap labels and some other texts that
 * find no room are left out and counted in thinnedLabels.
 */
#include "TimelineLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TextFormat.h"

namespace hostsim {

namespace {

using sim::Format;

constexpr double kWidth = 1200;
constexpr double kMinLeft = 70;
constexpr double kTitleBottom = 30;
constexpr double kRowHeight = 13;  // one row of zap labels
constexpr int kMostLabelRows = 6;  // more and the labels thin out
constexpr double kBandStrip = 30;  // the passes' names and counts
constexpr double kAnglePanel = 280;
constexpr double kInputRow = 28;  // one switch input
constexpr double kPanelGap = 14;
constexpr double kLaneGap = 20;
constexpr double kLaneHeight = 40;
constexpr double kPad = 8;          // between the plot's edge and the first instant
// Wide enough for the ring at 6, the dot at 15 and some of the text above them. With many zaps
// TimeAxis settles for less.
constexpr double kSlot = 46;        // room for a zap's marks and labels
constexpr double kMarkOffset = 6;   // a zap's line from the start of its slot
constexpr double kGotOffset = 9;    // what the card got, beside what it needs
constexpr double kCharWidth = 6.5;  // generous for 11 px sans-serif
constexpr double kMargin = 4;       // nothing comes closer to the picture's edge
constexpr double kBusGap = 2;       // between two marks of the bus lane

constexpr char kDishColour[] = "#2d3748";
constexpr char kZapColour[] = "#38a169";
constexpr char kMismatchColour[] = "#e53e3e";
constexpr char kUncheckedColour[] = "#a0aec0";
constexpr char kSatelliteColour[] = "#805ad5";
constexpr char kSwitchColour[] = "#2b6cb0";
constexpr char kUncommittedColour[] = "#00a3c4";  // the cascade's switch nearest the card
constexpr char kPositionerColour[] = "#d9730d";
constexpr char kOtherColour[] = "#888888";
constexpr char kWaitColour[] = "#f6e05e";        // a band under the dish line
constexpr char kWaitLegendColour[] = "#b7791f";  // the same, legible as text
constexpr char kNoSignalColour[] = "#dd6b20";
// Stands for an input that no message has set yet. RowRank sorts it last, and a zap with an empty
// gotInput is looked up under this name.
constexpr char kNotSetRow[] = "not set";

// Passes take these in turn by the parity of their index, so neighbouring bands differ.
const char* const kBandFills[] = {"#eef3fb", "#fbf3e8"};

// Ticks are reached by adding a step again and again, so zero may arrive as something like 1e-16;
// it is snapped to 0 to print as "0".
std::string Label(double value) { return Format("%g", std::fabs(value) < 1e-9 ? 0.0 : value); }

// An estimate from the byte count, without font metrics: "bus" at size 11 counts as 19.5 wide. A
// character of several UTF-8 bytes counts several times, which errs on the wide side.
double TextWidth(const std::string& text, double size = 11) {
    return static_cast<double>(text.size()) * kCharWidth * size / 11;
}

// The smallest step of the form 1, 2 or 5 times a power of ten that cuts the span into at most
// count parts. A span of 47 in 10 parts gives raw 4.7, power 1 and a step of 5. The span must be
// above zero, for the logarithm's sake.
double TickStep(double span, int count) {
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) return factor * power;
    }
    // Reached only if rounding leaves even the factor 10 just short of raw.
    return 10 * power;
}

// A bus message by whom it is for: Switch a committed switch (or a switch
// command of another kind), Uncommitted the uncommitted switch of a cascade.
enum class BusKind { Switch, Positioner, Other, Uncommitted };
// The number of BusKind values, which also index the counts of a grouped mark. A new kind needs
// this raised and a place in the list below, or its messages would miss their segment.
constexpr int kBusKinds = 4;
// A zap's mark, split by kind: the switch nearest the card on top.
constexpr BusKind kBusKindsTopDown[] = {BusKind::Uncommitted, BusKind::Switch, BusKind::Positioner,
                                        BusKind::Other};

// Reads the DiSEqC address in the second byte and, for a switch, the command in the third. E0 10
// 38 F0 is for a committed switch, E0 10 39 F0 for an uncommitted one, E0 31 6B 01 for a
// positioner. Messages shorter than two bytes have no address and count as Other.
BusKind KindOf(const sim::BusMessage& message) {
    if (message.bytes.size() < 2) return BusKind::Other;
    const unsigned address = message.bytes[1];
    if (address >= 0x30 && address <= 0x32) return BusKind::Positioner;
    if (address >= 0x10 && address <= 0x18) {
        const bool uncommitted = message.bytes.size() >= 3 && message.bytes[2] == 0x39;
        return uncommitted ? BusKind::Uncommitted : BusKind::Switch;
    }
    return BusKind::Other;
}

const char* ColourOf(BusKind kind) {
    switch (kind) {
        case BusKind::Switch:
            return kSwitchColour;
        case BusKind::Uncommitted:
            return kUncommittedColour;
        case BusKind::Positioner:
            return kPositionerColour;
        case BusKind::Other:
            break;
    }
    return kOtherColour;
}

// A DiSEqC master marks a repeated transmission by the first byte E1 where the first sending has
// E0.
bool IsRepeat(const sim::BusMessage& message) {
    return !message.bytes.empty() && message.bytes[0] == 0xE1;
}

// Gives a tooltip line such as "E0 10 38 F0 at 1.25 s".
std::string Describe(const sim::BusMessage& message) {
    std::string text;
    for (size_t i = 0; i < message.bytes.size(); ++i) {
        text += Format("%s%02X", i ? " " : "", message.bytes[i]);
    }
    return text + Format(" at %.2f s", message.start);
}

// The input rows in a steady order: the ports, the selector pairs, a
// cascade's inputs (each with its ports after it), then an input no message
// set yet.
int RowRank(const std::string& row) {
    // "port 2" ranks 2, a row of another form 100, "input 3" 203. atoi stops at the first
    // character that is no digit, so a cascade's input and its ports share a rank and the caller's
    // comparison of the names decides between them.
    if (row.compare(0, 5, "port ") == 0) return atoi(row.c_str() + 5);
    if (row.compare(0, 6, "input ") == 0) return 200 + atoi(row.c_str() + 6);
    if (row == kNotSetRow) return 1000;
    return 100;
}

std::string RowName(const std::string& row, const TimelineInput& input) {
    // A row listed in paths takes its LNB name from there; only a plain port row is looked up by
    // number in lnbs. A row with no known LNB keeps its bare name.
    const auto path = input.paths.find(row);
    if (path != input.paths.end()) return row + ", LNB " + path->second;
    if (row.compare(0, 5, "port ") != 0) return row;
    const auto lnb = input.lnbs.find(atoi(row.c_str() + 5));
    return lnb == input.lnbs.end() ? row : row + ", LNB " + lnb->second;
}

// Simulated time to picture x: linear, but each zap's slot at least `slot`
// wide, so that zaps close in time keep their marks and labels apart.
class TimeAxis {
public:
    TimeAxis(const std::vector<ZapMark>& zaps, double end, double left, double right) {
        const double room = right - left;
        const size_t count = zaps.size();
        // The floor shrinks when zaps are many, so that the slots together claim at most nine
        // tenths of the room: 30 zaps in 1000 pixels get 30 each instead of 46. This also
        // guarantees that a scale of 0 fits, which the search below starts from.
        const double slot = count == 0 ? 0 : std::min(kSlot, 0.9 * room / count);
        times_.push_back(0);
        // Times are 0, then one per zap, then the end, and a time earlier than the one before is
        // raised to it. X relies on this order for its binary search.
        for (const ZapMark& zap : zaps) times_.push_back(std::max(zap.time, times_.back()));
        times_.push_back(std::max(end, times_.back()));
        // Widths at a scale: the lead-in without a floor, each zap's slot with one.
        auto widths = [&](double scale) {
            std::vector<double> out;
            for (size_t i = 0; i + 1 < times_.size(); ++i) {
                const double width = scale * (times_[i + 1] - times_[i]);
                // Entry 0 is the lead-in before the first zap; entry i belongs to zap i - 1.
                out.push_back(i == 0 ? width : std::max(slot, width));
            }
            return out;
        };
        auto total = [&](double scale) {
            double sum = 0;
            for (const double width : widths(scale)) sum += width;
            return sum;
        };
        const double span = times_.back();
        double low = 0;
        // At this scale the plain widths alone fill the room, so raising narrow slots to the floor
        // can only overshoot. The wanted scale therefore lies between 0 and here.
        double high = span > 0 ? room / span : 0;
        // Halves the range 60 times, which is about as fine as a double can tell. The lower end is
        // the one used, since its total stays within the room and the axis does not run past the
        // right edge.
        for (int i = 0; i < 60 && span > 0; ++i) {
            const double middle = (low + high) / 2;
            (total(middle) > room ? high : low) = middle;
        }
        xs_.push_back(left);
        for (const double width : widths(low)) xs_.push_back(xs_.back() + width);
        scale_ = low;
        // Stretched means that the floor widened some slot, which forced the scale below the plain
        // room / span. The small tolerance absorbs what the halving leaves over.
        stretched_ = slot > 0 && span > 0 && std::fabs(low - room / span) > 1e-9 * room / span;
    }

    // Where a time falls; at a moment that several zaps share, the last one's.
    double X(double time) const {
        // Finds the first stored time later than the one asked for. With times 0, 10, 10, 50, a
        // time of 10 yields index 3, so it falls at the start of the second zap's slot.
        const size_t after = static_cast<size_t>(
            std::upper_bound(times_.begin(), times_.end(), time) - times_.begin());
        if (after == 0) return xs_.front();
        if (after >= times_.size()) return xs_.back();
        const size_t at = after - 1;
        // The division is sound because times_[after] is later than time, and time is not before
        // times_[at]; the two can't be equal.
        return xs_[at] +
               (time - times_[at]) / (times_[after] - times_[at]) * (xs_[after] - xs_[at]);
    }
    // Zap i's slot: [SlotStart(i), SlotStart(i + 1)).
    double SlotStart(size_t zap) const { return xs_[zap + 1]; }
    // A time within zap i's slot.
    double InSlot(size_t zap, double time) const {
        // Keeps the result within the slot: with a zap at 10 s, the next at 20 s and a slot from x
        // 100 to 200, 12.5 s falls at 125 and 25 s at 200.
        const double start = times_[zap + 1];
        const double next = times_[zap + 2];
        const double from = xs_[zap + 1];
        const double to = xs_[zap + 2];
        // Zaps sharing a moment have slots with no duration, so there is nothing to scale by;
        // their marks go where the zap's line stands.
        if (next <= start) return from + kMarkOffset;
        return from + std::min(1.0, std::max(0.0, (time - start) / (next - start))) * (to - from);
    }
    bool Stretched() const { return stretched_; }
    // Pixels per second where nothing is stretched.
    double Scale() const { return scale_; }

private:
    std::vector<double> times_;
    std::vector<double> xs_;
    bool stretched_ = false;
    double scale_ = 0;
};

class Builder {
public:
    explicit Builder(TimelineLayout& layout) : layout_(layout) {}

    // Sets only kind and role; the remaining fields keep the defaults of Shape until the caller
    // fills them. Where a shape is added decides what it covers.
    Shape& Add(Shape::Kind kind, Role role) {
        layout_.shapes.emplace_back();
        Shape& shape = layout_.shapes.back();
        shape.kind = kind;
        shape.role = role;
        return shape;
    }

    Shape& Line(Role role, double x1, double y1, double x2, double y2, const std::string& stroke) {
        Shape& shape = Add(Shape::Kind::Line, role);
        shape.x = x1;
        shape.y = y1;
        shape.x2 = x2;
        shape.y2 = y2;
        shape.stroke = stroke;
        return shape;
    }

    Shape& Rect(Role role, const Box& box, const std::string& fill) {
        Shape& shape = Add(Shape::Kind::Rect, role);
        shape.box = box;
        shape.fill = fill;
        return shape;
    }

    // The estimated box of a text whose baseline is at y. "bus" at 64,100 with anchor "end" and
    // size 11 gives left 44.5, top 91.2, width 19.5 and height 11.
    static Box TextBox(double x, double y, const std::string& text, const std::string& anchor,
                       double size) {
        const double width = TextWidth(text, size);
        double left = x;
        if (anchor == "end") left = x - width;
        if (anchor == "middle") left = x - width / 2;
        return {left, y - 0.8 * size, width, size};
    }

    Shape& Text(Role role, double x, double y, const std::string& text,
                const std::string& anchor = "start", double size = 11) {
        Shape& shape = Add(Shape::Kind::Text, role);
        shape.x = x;
        shape.y = y;
        shape.text = text;
        shape.anchor = anchor;
        shape.fontSize = size;
        // Kept with the shape so that the room a text takes can be compared with other boxes.
        shape.box = TextBox(x, y, text, anchor, size);
        return shape;
    }

private:
    TimelineLayout& layout_;
};

// A zap's label, placed on the first row where it clears the labels before it.
struct PlacedLabel {
    std::string text;
    double x = 0;
    int row = -1;  // -1: left out
};

// Goes through the zaps once, in order, and gives each label the topmost row it fits on. With
// 65-pixel labels on lines at 100, 146 and 192, the first ends at 168, the second would start at
// 149 and drops to row 1, and the third starts at 195 and returns to row 0.
std::vector<PlacedLabel> PlaceLabels(const std::vector<ZapMark>& zaps,
                                     const std::vector<double>& at, double right) {
    std::vector<PlacedLabel> placed;
    std::vector<double> rowEnds;
    for (size_t i = 0; i < zaps.size(); ++i) {
        PlacedLabel label;
        label.text = zaps[i].label + (zaps[i].mismatch ? " (mismatch)" : "");
        const double width = TextWidth(label.text);
        // Starts just right of the zap's line, but is moved left when it would run past the right
        // edge. The margin wins if the label is wider than the picture.
        label.x = std::max(kMargin, std::min(at[i] + 3, right - width));
        size_t row = 0;
        while (row < rowEnds.size() && rowEnds[row] + 8 > label.x) ++row;
        // A label that clears no permitted row keeps row -1 and does not occupy space.
        if (row < static_cast<size_t>(kMostLabelRows)) {
            if (row == rowEnds.size()) rowEnds.push_back(0);
            rowEnds[row] = label.x + width;
            label.row = static_cast<int>(row);
        }
        // Left-out labels are stored too, because the result is read by zap index.
        placed.push_back(label);
    }
    return placed;
}

// A text cut to a width, "" when not even a start of it fits.
std::string Fit(const std::string& text, double width) {
    if (TextWidth(text) <= width) return text;
    // Leaves three characters for the dots: a width of 100 keeps 12 characters, which with the
    // dots take 97.5. Below four kept characters the start would say too little, so nothing is
    // returned; a zero or negative width ends there too.
    const double room = width / kCharWidth - 3;
    if (room < 4) return std::string();
    return text.substr(0, static_cast<size_t>(room)) + "...";
}

std::string Plural(int count, const char* one, const char* many) {
    return Format("%d %s", count, count == 1 ? one : many);
}

}  // namespace

// Gives callers outside this file the same estimate that the layout places its texts by.
Box TextBoxAt(double x, double y, const std::string& text, const std::string& anchor, double size) {
    return Builder::TextBox(x, y, text, anchor, size);
}

// Boxes that merely share an edge don't overlap.
bool Overlap(const Box& a, const Box& b) {
    return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

// The tolerance lets a box that reaches exactly to the outer edge pass despite rounding.
bool Inside(const Box& inner, const Box& outer) {
    return inner.x >= outer.x - 1e-6 && inner.Right() <= outer.Right() + 1e-6 &&
           inner.y >= outer.y - 1e-6 && inner.Bottom() <= outer.Bottom() + 1e-6;
}

// These names become the class attributes in the SVG, so renaming one changes what a reader of the
// picture must look for. A new role without a case gets an empty name.
const char* RoleName(Role role) {
    switch (role) {
        case Role::Frame:
            return "frame";
        case Role::Grid:
            return "grid";
        case Role::ZeroLine:
            return "zero-line";
        case Role::Satellite:
            return "satellite";
        case Role::ZapLine:
            return "zap-line";
        case Role::ZapLabel:
            return "zap-label";
        case Role::InputLabel:
            return "input-label";
        case Role::NeedMark:
            return "need";
        case Role::GotMark:
            return "got";
        case Role::DishMark:
            return "dish-mark";
        case Role::Cross:
            return "cross";
        case Role::Wait:
            return "wait";
        case Role::LockWait:
            return "lock-wait";
        case Role::NoSignal:
            return "no-signal";
        case Role::Band:
            return "band";
        case Role::BandLabel:
            return "band-label";
        case Role::BusMark:
            return "bus-mark";
        case Role::BusCount:
            return "bus-count";
        case Role::Axis:
            return "axis";
        case Role::Title:
            return "title";
        case Role::Legend:
            return "legend";
    }
    return "";
}

TimelineLayout LayOutTimeline(const TimelineInput& input) {
    TimelineLayout layout;
    Builder draw(layout);
    const std::vector<ZapMark>& zaps = input.zaps;

    double end = input.endTime;
    for (const sim::DishMotion& motion : input.motions) end = std::max(end, motion.end);
    for (const ZapMark& zap : zaps) end = std::max(end, zap.endTime);
    // The axis divides by the span and TickStep takes its logarithm, so an empty run still gets
    // one second.
    if (end <= 0) end = 1;

    // The switch inputs: every port with an LNB, every input a zap needs or got.
    std::vector<std::string> rows;
    auto addRow = [&rows](const std::string& row) {
        if (!row.empty() && std::find(rows.begin(), rows.end(), row) == rows.end()) {
            rows.push_back(row);
        }
    };
    for (const ZapMark& zap : zaps) {
        addRow(zap.needInput);
        addRow(zap.gotInput);
    }
    // With a motor, LNB ports get rows only once some zap names an input. A fixed dish lists them
    // regardless, as the input panel is then its only one.
    const bool needsInputs = !rows.empty();
    if (needsInputs || !input.motor) {
        for (const auto& lnb : input.lnbs) addRow("port " + std::to_string(lnb.first));
        for (const auto& path : input.paths) addRow(path.first);
    }
    std::stable_sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
        // Equal ranks fall back on the name, which puts an input before the longer names that
        // begin with it.
        return RowRank(a) != RowRank(b) ? RowRank(a) < RowRank(b) : a < b;
    });
    layout.anglePanel = input.motor;
    // A motor setup with one input has nothing to compare, so it gets the angle panel alone.
    // Without a motor the input panel is drawn even for a single row, so at least one of the two
    // panels exists.
    layout.inputPanel = !input.motor || rows.size() >= 2;
    // Gives the panel a row, and with it a height, when no input is known at all.
    if (layout.inputPanel && rows.empty()) rows.push_back(kNotSetRow);
    // Stays empty without an input panel, so the later loops over layout.rows do nothing and rowOf
    // answers -1.
    if (layout.inputPanel) layout.rows = rows;

    // Room on the left for the rows' names, on the right for the satellites'.
    double left = kMinLeft;
    std::vector<std::string> rowNames;
    for (const std::string& row : layout.rows) {
        rowNames.push_back(RowName(row, input));
        // Names end 6 pixels left of the plot. One of 17 characters is 110.5 wide and moves the
        // plot's edge to 124.5.
        left = std::max(left, TextWidth(rowNames.back()) + 6 + 2 * kMargin);
    }
    double nameWidth = 0;
    if (layout.anglePanel) {
        for (const SatelliteLine& satellite : input.satellites) {
            nameWidth = std::max(nameWidth, TextWidth(satellite.name));
        }
    }
    layout.width = kWidth;
    // Satellite names start 6 pixels right of the plot. A name 65 wide puts the edge at 1119;
    // without names 24 pixels remain.
    const double plotRight = kWidth - std::max(24.0, nameWidth + 12 + kMargin);
    const TimeAxis axis(zaps, end, left + kPad, plotRight - kPad);

    std::vector<double> zapX;
    for (size_t i = 0; i < zaps.size(); ++i) zapX.push_back(axis.SlotStart(i) + kMarkOffset);
    // The limit here is the picture's edge, not the plot's, so labels of late zaps may reach out
    // above the satellites' names.
    const std::vector<PlacedLabel> labels = PlaceLabels(zaps, zapX, kWidth - kMargin);
    int labelRows = 0;
    for (const PlacedLabel& label : labels) labelRows = std::max(labelRows, label.row + 1);
    auto rowBaseline = [&](int row) { return kTitleBottom + kRowHeight * (row + 1) - 2; };

    // Panels stack downwards from here. With two label rows this is 68; with passes the angle
    // panel runs from 98 to 378, two input rows take 392 to 452, and the bus lane 472 to 512.
    double top = kTitleBottom + kRowHeight * labelRows + 12;
    const double bandTop = top;
    if (!input.passes.empty()) top += kBandStrip;
    if (layout.anglePanel) {
        layout.angle = {left, top, plotRight - left, kAnglePanel};
        top = layout.angle.Bottom() + kPanelGap;
    }
    if (layout.inputPanel) {
        layout.inputs = {left, top, plotRight - left,
                         kInputRow * static_cast<double>(layout.rows.size()) + 4};
        top = layout.inputs.Bottom();
    } else {
        // Takes back the gap added after the angle panel, since no second panel follows.
        top -= kPanelGap;
    }
    const double panelsTop = layout.anglePanel ? layout.angle.y : layout.inputs.y;
    const double panelsBottom = top;
    layout.lane = {left, panelsBottom + kLaneGap, plotRight - left, kLaneHeight};
    layout.plot = {left, panelsTop, plotRight - left, layout.lane.Bottom() - panelsTop};
    const double laneBottom = layout.lane.Bottom();
    // Room for the time axis and two lines of legend; the legend's end raises it if more are
    // needed.
    layout.height = laneBottom + 30 + 2 * 16 + 8;

    // Passes: a band each, behind everything, with its counts on top.
    for (size_t p = 0; p < input.passes.size(); ++p) {
        auto startOf = [&](size_t pass) {
            // Takes the pass's time or the slot of its first zap, whichever lies further left.
            // Zaps sharing that moment need this, because axis.X answers with the last of them and
            // the earlier ones would fall into the band before.
            double x = axis.X(input.passes[pass].time);
            for (size_t i = 0; i < zaps.size(); ++i) {
                if (zaps[i].pass == static_cast<int>(pass)) {
                    x = std::min(x, axis.SlotStart(i));
                    break;
                }
            }
            return std::max(left, x - 2);
        };
        const double from = startOf(p);
        // Ends where the next band begins, so the bands leave no gaps.
        const double to = p + 1 < input.passes.size() ? startOf(p + 1) : plotRight;
        Shape& band =
            draw.Rect(Role::Band, {from, bandTop, std::max(0.0, to - from), laneBottom - bandTop},
                      kBandFills[p % 2]);
        band.pass = static_cast<int>(p);
        int mismatches = 0;
        int messages = 0;
        int repeats = 0;
        bool pictureChecked = false;  // the host waited for lock in this pass
        int noSignal = 0;
        for (const ZapMark& zap : zaps) {
            if (zap.pass != static_cast<int>(p)) continue;
            if (zap.mismatch) ++mismatches;
            messages += zap.messages;
            repeats += zap.repeats;
            pictureChecked = pictureChecked || zap.pictureChecked;
            // A negative pictureSeconds means no picture came, and it counts only for zaps where
            // the host waited for one.
            if (zap.pictureChecked && zap.pictureSeconds < 0) ++noSignal;
        }
        std::string counts = Plural(mismatches, "mismatch", "mismatches") + ", ";
        // Left out when the host did not wait in this pass; a zero would claim a check that was
        // not made. A full text reads "2 mismatches, 1 without signal, 14 messages (3 repeats)".
        if (pictureChecked) counts += Format("%d without signal, ", noSignal);
        counts += Plural(messages, "message", "messages");
        if (repeats > 0) counts += Format(" (%d repeat%s)", repeats, repeats == 1 ? "" : "s");
        // Four pixels clear at either side of the text.
        const double room = to - from - 8;
        const std::string name = Fit("pass " + input.passes[p].name, room);
        const std::string fitted = Fit(counts, room);
        if (!name.empty()) {
            draw.Text(Role::BandLabel, from + 4, bandTop + 12, name).pass = static_cast<int>(p);
        } else {
            ++layout.thinnedLabels;
        }
        if (!fitted.empty()) {
            Shape& text = draw.Text(Role::BandLabel, from + 4, bandTop + 25, fitted);
            text.pass = static_cast<int>(p);
            text.fill = mismatches > 0 || noSignal > 0 ? kMismatchColour : "#4a5568";
        }
    }

    const bool multiPanel = layout.anglePanel && layout.inputPanel;
    std::string heading;
    if (layout.anglePanel && !multiPanel) {
        heading =
            "Dish angle (degrees, east up), the satellites, and DiSEqC bus messages over "
            "simulated time";
    } else if (!layout.anglePanel) {
        heading =
            "Switch inputs each zap needs (ring) and gets (dot, or a red cross), and the "
            "DiSEqC bus, over simulated time";
    } else {
        heading =
            "Dish angle (degrees, east up) and switch inputs each zap needs and gets, and "
            "DiSEqC bus messages over simulated time";
    }
    draw.Text(Role::Title, left, 20, heading, "start", 14);

    // The dish-angle panel.
    double low = -5;
    double high = 5;
    std::vector<std::pair<double, double>> points;
    if (layout.anglePanel) {
        for (const sim::DishMotion& motion : input.motions) {
            // Between two motions the dish rests, so the old angle is carried on to the next
            // start. Without this point the line would slope through the pause.
            if (!points.empty()) points.push_back({motion.start, points.back().second});
            points.push_back({motion.start, motion.fromAngle});
            points.push_back({motion.end, motion.toAngle});
        }
        if (points.empty()) points.push_back({0, 0});
        // Carries the last angle on to the end of the run.
        points.push_back({end, points.back().second});
        for (const auto& point : points) {
            low = std::min(low, point.second);
            high = std::max(high, point.second);
        }
        for (const SatelliteLine& satellite : input.satellites) {
            low = std::min(low, satellite.angle);
            high = std::max(high, satellite.angle);
        }
        for (const ZapMark& zap : zaps) {
            // needAngle counts only for zaps that need the dish; others must not widen the scale.
            if (!zap.needsDish) continue;
            low = std::min(low, zap.needAngle);
            high = std::max(high, zap.needAngle);
        }
    }
    const double angleStep = TickStep(high - low, 6);
    // Widens the range to whole steps: -5 to 23.4 gives a step of 5 and a scale from -5 to 25.
    low = std::floor(low / angleStep) * angleStep;
    high = std::ceil(high / angleStep) * angleStep;
    const Box& angle = layout.angle;
    auto y = [&](double degrees) {
        // Turned over, because y grows downwards in the picture while east is up. On a scale from
        // -5 to 25 zero lies 46.67 pixels above the panel's bottom.
        return angle.Bottom() - (degrees - low) / (high - low) * angle.height;
    };
    if (layout.anglePanel) {
        // Half a step of slack keeps the top line when the repeated additions overshoot high by a
        // rounding error.
        for (double a = low; a <= high + angleStep / 2; a += angleStep) {
            const bool zero = std::fabs(a) < 1e-9;
            draw.Line(zero ? Role::ZeroLine : Role::Grid, left, y(a), plotRight, y(a),
                      zero ? "#999999" : "#e5e5e5");
            draw.Text(Role::Axis, left - 6, y(a) + 4, Label(a), "end");
        }
        std::vector<SatelliteLine> byHeight = input.satellites;
        // Highest angle first, which is the order from the top down that the spacing of the names
        // needs.
        std::sort(byHeight.begin(), byHeight.end(),
                  [](const SatelliteLine& a, const SatelliteLine& b) { return a.angle > b.angle; });
        std::vector<double> nameY;
        for (const SatelliteLine& satellite : byHeight) {
            double at = y(satellite.angle) + 4;
            // First pass, downwards: a name closer than 12 pixels to the one above is pushed down.
            if (!nameY.empty()) at = std::max(at, nameY.back() + 12);
            nameY.push_back(at);
        }
        // Second pass, upwards: the lowest name is pulled back to the panel's bottom and pushes
        // those above it. Names at 100, 112 and 124 with a limit of 110 end at 86, 98 and 110.
        for (size_t i = nameY.size(); i-- > 0;) {
            const double limit = i + 1 < nameY.size() ? nameY[i + 1] - 12 : angle.Bottom() + 4;
            nameY[i] = std::min(nameY[i], limit);
        }
        for (size_t i = 0; i < byHeight.size(); ++i) {
            const double line = y(byHeight[i].angle);
            // The line stays at the true angle; only its name may have moved.
            draw.Line(Role::Satellite, left, line, plotRight, line, kSatelliteColour).dash = "2 3";
            draw.Text(Role::Satellite, plotRight + 6, nameY[i], byHeight[i].name).fill =
                kSatelliteColour;
        }
    }

    // The input panel: a row per input, named on the left.
    std::vector<double> rowY;
    for (size_t r = 0; r < layout.rows.size(); ++r) {
        // The 20 pixels above the first row leave room for the polarisation text over a ring.
        rowY.push_back(layout.inputs.y + 20 + kInputRow * static_cast<double>(r));
        draw.Line(Role::Grid, left, rowY.back(), plotRight, rowY.back(), "#e5e5e5");
        draw.Text(Role::Axis, left - 6, rowY.back() + 4, rowNames[r], "end");
    }
    // Answers -1 for a row that isn't shown. An empty name gets the same, because addRow drops
    // empty names.
    auto rowOf = [&](const std::string& row) {
        const auto found = std::find(layout.rows.begin(), layout.rows.end(), row);
        return found == layout.rows.end() ? -1 : static_cast<int>(found - layout.rows.begin());
    };

    // Frames and the time axis.
    if (layout.anglePanel) draw.Rect(Role::Frame, angle, "none").stroke = "#cccccc";
    if (layout.inputPanel) draw.Rect(Role::Frame, layout.inputs, "none").stroke = "#cccccc";
    draw.Rect(Role::Frame, layout.lane, "none").stroke = "#cccccc";
    draw.Text(Role::Axis, left - 6, layout.lane.y + kLaneHeight / 2 + 4, "bus", "end");
    const double timeStep = TickStep(end, 10);
    double lastTickEnd = -1e9;
    for (double time = 0; time <= end + 1e-9; time += timeStep) {
        const double at = axis.X(time);
        const std::string text = Label(time) + " s";
        const Box box = Builder::TextBox(at, laneBottom + 18, text, "middle", 11);
        // Drops a tick along with its label when it would crowd the last one kept or leave the
        // picture. On a stretched axis the ticks are unevenly spaced, so this is tested by
        // position, not by count.
        if (box.x < lastTickEnd + 6 || box.Right() > kWidth - kMargin) continue;
        lastTickEnd = box.Right();
        draw.Line(Role::Grid, at, laneBottom, at, laneBottom + 5, "black");
        draw.Text(Role::Axis, at, laneBottom + 18, text, "middle");
    }

    // Each zap: a dashed line from its label down to the lane, and its label.
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapMark& zap = zaps[i];
        // A mismatch colours the zap before anything else; grey is left for one that was neither
        // checked nor found wrong.
        const char* colour = zap.mismatch  ? kMismatchColour
                             : zap.checked ? kZapColour
                                           : kUncheckedColour;
        // A zap whose label found no room keeps a short tick above the panels,
        // so that crowded lines don't hide the marks.
        const bool labelled = labels[i].row >= 0;
        const double from = labelled ? rowBaseline(labels[i].row) + 3 : panelsTop - 6;
        const double to = labelled ? laneBottom : panelsTop;
        Shape& line = draw.Line(Role::ZapLine, zapX[i], from, zapX[i], to, colour);
        line.dash = "4 3";
        line.zap = static_cast<int>(i);
        if (labels[i].row < 0) {
            ++layout.thinnedLabels;
            continue;
        }
        Shape& text =
            draw.Text(Role::ZapLabel, labels[i].x, rowBaseline(labels[i].row), labels[i].text);
        text.fill = colour;
        text.title = zap.note;
        text.zap = static_cast<int>(i);
    }

    // The tunes' waits for the dish: a band over the dish's panel (or the
    // lane) while the tune had not yet returned.
    bool waited = false;
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapMark& zap = zaps[i];
        if (zap.waitSeconds <= 0) continue;
        const Box& panel = layout.anglePanel ? angle : layout.lane;
        // InSlot keeps the band within the zap's own slot, so a long wait does not run on under
        // the next zap. The width of at least 1 pixel keeps a short wait visible.
        const double from = axis.InSlot(i, zap.waitStart);
        const double to = axis.InSlot(i, zap.waitStart + zap.waitSeconds);
        Shape& wait = draw.Rect(Role::Wait, {from, panel.y, std::max(1.0, to - from), panel.height},
                                kWaitColour);
        wait.opacity = 0.35;
        wait.zap = static_cast<int>(i);
        wait.title = zap.label + Format(": the tune waited %.2f s for the dish", zap.waitSeconds);
        waited = true;
    }

    // The host's wait for each picture: a line from the zap to the moment
    // the picture came, or to the end of the lock wait with a square where
    // no signal came; at the satellite the zap needs, else on its input's
    // row, else at the top of the panels.
    bool pictures = false;
    bool noSignals = false;
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapMark& zap = zaps[i];
        if (!zap.pictureChecked) continue;
        // The place for a zap with neither a satellite angle nor an input row to show: just under
        // the top edge of the upper panel.
        double at = layout.anglePanel ? angle.y + 8 : layout.inputs.y + 8;
        if (layout.anglePanel && zap.needsDish) {
            at = y(zap.needAngle);
        } else if (layout.inputPanel && rowOf(zap.needInput) >= 0) {
            at = rowY[static_cast<size_t>(rowOf(zap.needInput))];
        }
        const bool signal = zap.pictureSeconds >= 0;
        const double over = signal ? zap.time + zap.pictureSeconds : zap.lockWaitEnd;
        // At least 2 pixels long, so that an immediate picture still shows beside the zap's line.
        const double to = std::max(zapX[i] + 2, axis.InSlot(i, over));
        Shape& wait =
            draw.Line(Role::LockWait, zapX[i], at, to, at, signal ? kZapColour : kNoSignalColour);
        wait.strokeWidth = 2;
        wait.zap = static_cast<int>(i);
        wait.title =
            zap.label + (signal ? Format(": picture %.2f s after the zap", zap.pictureSeconds)
                                : std::string(": no signal within the host's lock wait"));
        pictures = pictures || signal;
        if (signal) continue;
        wait.dash = "3 2";
        // Eight by eight pixels, centred on the end of the line.
        Shape& mark = draw.Rect(Role::NoSignal, {to - 4, at - 4, 8, 8}, "white");
        mark.stroke = kNoSignalColour;
        mark.strokeWidth = 2;
        mark.zap = static_cast<int>(i);
        mark.title = wait.title;
        noSignals = true;
    }

    // The dish's angle.
    if (layout.anglePanel) {
        // Added after the waits' bands and before the marks, so it lies over the former and under
        // the latter.
        Shape& path = draw.Add(Shape::Kind::Polyline, Role::Grid);
        path.stroke = kDishColour;
        path.strokeWidth = 2;
        for (const auto& point : points)
            path.points.push_back({axis.X(point.first), y(point.second)});
    }

    // Marks: what each zap needs and what the card got, inside the plot.
    auto clampX = [&](double x) { return std::max(left + 6, std::min(plotRight - 6, x)); };
    auto cross = [&](size_t zap, double x, double at, const std::string& title) {
        Shape& mark = draw.Add(Shape::Kind::Cross, Role::Cross);
        mark.x = x;
        mark.y = at;
        mark.r = 5;
        mark.stroke = kMismatchColour;
        mark.strokeWidth = 2.5;
        mark.zap = static_cast<int>(zap);
        mark.title = title;
    };
    // Per row, the box of the last text placed there; the far-left start lets the first text in.
    std::vector<Box> inputLabelEnds(layout.rows.size(), Box{-1e9, 0, 0, 0});
    for (size_t i = 0; i < zaps.size(); ++i) {
        const ZapMark& zap = zaps[i];
        const int need = layout.inputPanel ? rowOf(zap.needInput) : -1;
        const bool inputShown = need >= 0;
        // A mismatch that names no culprit is put down to the input if its row is shown, and
        // otherwise to the dish on the next line. So a mismatch has at least one of the two set,
        // while explicit flags can set both.
        const bool inputWrong = zap.inputWrong || (zap.mismatch && !zap.dishWrong && inputShown);
        const bool dishWrong = zap.dishWrong || (zap.mismatch && !inputWrong);
        if (layout.anglePanel && zap.checked) {
            // The dish is marked at the moment the zap ended, not where it began, since the dish
            // may have moved in between.
            const double at = clampX(axis.InSlot(i, zap.endTime));
            if (dishWrong) {
                cross(i, at, zap.needsDish ? y(zap.needAngle) : angle.y + 8, zap.note);
            } else if (zap.needsDish) {
                Shape& dot = draw.Add(Shape::Kind::Circle, Role::DishMark);
                dot.x = at;
                dot.y = y(zap.needAngle);
                dot.r = 4;
                dot.fill = kZapColour;
                dot.zap = static_cast<int>(i);
            }
        } else if (!layout.anglePanel && zap.checked && dishWrong && !inputShown) {
            // A fixed dish has no angle panel to carry this cross, so it goes to the top of the
            // input panel.
            cross(i, zapX[i] + kGotOffset, layout.inputs.y + 8, zap.note);
        }
        if (!inputShown) continue;
        const double needY = rowY[static_cast<size_t>(need)];
        // The ring stands on the zap's line and the dot 9 pixels to its right. With a radius of 4
        // each they lie side by side, so both stay visible.
        Shape& ring = draw.Add(Shape::Kind::Circle, Role::NeedMark);
        ring.x = zapX[i];
        ring.y = needY;
        ring.r = 4;
        ring.fill = "white";
        ring.stroke = zap.checked ? kZapColour : kUncheckedColour;
        ring.strokeWidth = 2;
        ring.zap = static_cast<int>(i);
        ring.title = zap.note.empty() ? zap.label + ": not checked" : zap.note;
        // Its polarisation and band above the ring, where the row has room.
        const std::string& text = zap.polarBand;
        if (!text.empty()) {
            // Centred between the ring and the dot.
            const Box box =
                Builder::TextBox(zapX[i] + kGotOffset / 2, needY - 8, text, "middle", 11);
            Box& before = inputLabelEnds[static_cast<size_t>(need)];
            // Only the text is dropped when the one before is too close; the ring and the dot are
            // still drawn.
            if (box.x >= before.Right() + 2) {
                Shape& label = draw.Text(Role::InputLabel, zapX[i] + kGotOffset / 2, needY - 8,
                                         text, "middle");
                label.zap = static_cast<int>(i);
                label.fill = zap.checked ? "#2d3748" : kUncheckedColour;
                before = box;
            } else {
                ++layout.thinnedLabels;
            }
        }
        if (!zap.checked) continue;
        // An unset input is looked up as "not set". If that row isn't shown, got is -1 and the
        // cross falls on the row the zap needs.
        const int got = rowOf(zap.gotInput.empty() ? std::string(kNotSetRow) : zap.gotInput);
        const double gotX = zapX[i] + kGotOffset;
        if (inputWrong) {
            cross(i, gotX, got >= 0 ? rowY[static_cast<size_t>(got)] : needY, zap.note);
        } else {
            Shape& dot = draw.Add(Shape::Kind::Circle, Role::GotMark);
            dot.x = gotX;
            dot.y = needY;
            dot.r = 4;
            dot.fill = kZapColour;
            dot.zap = static_cast<int>(i);
        }
    }

    // The bus lane: a mark per message where they stand apart, else one mark
    // for a zap's messages, split by kind, with their count. A mark is as
    // long as its bytes at the axis's own scale, and never reaches the next.
    const std::vector<sim::BusMessage>& messages = input.messages;
    std::vector<int> zapOf(messages.size(), -1);
    std::vector<double> starts;
    std::vector<double> lengths;
    for (size_t m = 0; m < messages.size(); ++m) {
        const sim::BusMessage& message = messages[m];
        for (size_t i = 0; i < zaps.size(); ++i) {
            // A message belongs to a zap from its start up to, but not including, its end. Where
            // one zap ends as the next begins, a message at that instant goes to the later one; -1
            // is left for messages outside the zaps.
            if (message.start >= zaps[i].time - 1e-9 && message.start < zaps[i].endTime - 1e-9) {
                zapOf[m] = static_cast<int>(i);
            }
        }
        const double at = zapOf[m] >= 0 ? axis.InSlot(static_cast<size_t>(zapOf[m]), message.start)
                                        : axis.X(message.start);
        // Positions may not run backwards, because the grouping below measures the distance from
        // one message to the next.
        starts.push_back(std::max(at, starts.empty() ? at : starts.back()));
        // Takes the silence off the message's time, so that the length stands for its bytes alone.
        lengths.push_back(axis.Scale() * (message.seconds - sim::DishModel::kSilenceSeconds));
    }
    constexpr double kApart = 1.5 + kBusGap;  // the narrowest mark and its gap
    double lastRight = -1e9;
    double lastCountRight = -1e9;
    int group = 0;
    for (size_t first = 0; first < messages.size(); ++group) {
        // A zap's messages go together; others while they crowd each other.
        size_t last = first;
        // Collects neighbours only, so it relies on a zap's messages standing together in the
        // list. Outside the zaps, two messages join when less than 3.5 pixels separate their
        // starts.
        while (last + 1 < messages.size() &&
               (zapOf[first] >= 0
                    ? zapOf[last + 1] == zapOf[first]
                    : zapOf[last + 1] < 0 && starts[last + 1] - starts[last] < kApart)) {
            ++last;
        }
        // What this group must not run into: the next group's first message, or the plot's edge
        // after the last.
        const double nextLeft = last + 1 < messages.size() ? starts[last + 1] : plotRight;
        // True for a single message, and false for several outside the zaps, as crowding is what
        // grouped them.
        bool apart = true;
        for (size_t m = first; m < last; ++m) {
            if (starts[m + 1] - starts[m] < kApart) apart = false;
        }
        // Longer than its bytes only to be seen; shorter than the way to the next.
        auto rightOf = [&](double from, double length, double next) {
            // A message 5 pixels long with the next 20 away keeps its 5. With the next only 4 away
            // it gets 0.45 of that, 1.8, which still leaves the gap of 2.
            const double room = next - from;
            return from + std::max(std::min(1.5, room - kBusGap),
                                   std::min(std::max(3.0, length), 0.45 * room));
        };
        const double laneTop = layout.lane.y + 4;
        const double laneHeight = kLaneHeight - 8;
        if (apart) {
            for (size_t m = first; m <= last; ++m) {
                const sim::BusMessage& message = messages[m];
                // An earlier mark may have been widened to be seen, so this one starts a gap after
                // it even if its own time falls earlier.
                const double from = std::max(starts[m], lastRight + kBusGap);
                const double to = std::max(
                    from + 1, rightOf(from, lengths[m], m < last ? starts[m + 1] : nextLeft));
                const BusKind kind = KindOf(message);
                Shape& mark = draw.Rect(Role::BusMark, {from, laneTop, to - from, laneHeight},
                                        ColourOf(kind));
                if (kind == BusKind::Uncommitted) mark.subclass = "uncommitted";
                mark.repeat = IsRepeat(message);
                if (mark.repeat) {
                    // A pale fill within a full-strength outline tells a repeat from a first
                    // sending of the same colour.
                    mark.opacity = 0.4;
                    mark.stroke = ColourOf(kind);
                }
                mark.title = Describe(message);
                mark.zap = zapOf[m];
                mark.group = group;
                lastRight = to;
            }
        } else {
            // Too crowded for single marks: one mark now stands for the group, as long as its
            // messages' bytes together and at least 3 pixels wide.
            const double from = std::max(starts[first], lastRight + kBusGap);
            double length = 0;
            for (size_t m = first; m <= last; ++m) length += lengths[m];
            const double to = std::max(from + 3, rightOf(from, length, nextLeft));
            // Segments top down: first messages by kind, then repeats by kind.
            int counts[2][kBusKinds] = {};
            std::string list = Format("%d messages:", static_cast<int>(last - first + 1));
            for (size_t m = first; m <= last; ++m) {
                ++counts[IsRepeat(messages[m]) ? 1 : 0][static_cast<int>(KindOf(messages[m]))];
                list += "\n" + Describe(messages[m]);
            }
            const double total = static_cast<double>(last - first + 1);
            double at = laneTop;
            bool titled = false;
            for (int repeat = 0; repeat < 2; ++repeat) {
                for (const BusKind drawn : kBusKindsTopDown) {
                    const int kind = static_cast<int>(drawn);
                    if (counts[repeat][kind] == 0) continue;
                    // Shares the 32 pixels of height by number: three switch messages and one
                    // positioner message get 24 and 8.
                    const double height = laneHeight * counts[repeat][kind] / total;
                    Shape& mark = draw.Rect(Role::BusMark, {from, at, to - from, height},
                                            ColourOf(static_cast<BusKind>(kind)));
                    if (drawn == BusKind::Uncommitted) mark.subclass = "uncommitted";
                    mark.repeat = repeat == 1;
                    if (mark.repeat) {
                        mark.opacity = 0.4;
                        mark.stroke = ColourOf(static_cast<BusKind>(kind));
                    }
                    // Only the topmost segment carries the list, which already covers the whole
                    // group.
                    if (!titled) mark.title = list;
                    titled = true;
                    mark.zap = zapOf[first];
                    mark.group = group;
                    at += height;
                }
            }
            lastRight = to;
            // The two bytes are the multiplication sign in UTF-8, so four messages read as the
            // sign followed by 4. TextWidth counts both bytes, which makes the box a little wide.
            const std::string count = Format("\xC3\x97%d", static_cast<int>(last - first + 1));
            const double centre = (from + to) / 2;
            const Box box = Builder::TextBox(centre, layout.lane.y - 3, count, "middle", 11);
            // A count that would touch the one before is left out, though its mark still lists the
            // messages in the tooltip.
            if (box.x >= lastCountRight + 2) {
                Shape& text = draw.Text(Role::BusCount, centre, layout.lane.y - 3, count, "middle");
                text.zap = zapOf[first];
                text.group = group;
                lastCountRight = box.Right();
            } else {
                ++layout.thinnedLabels;
            }
        }
        first = last + 1;
    }

    // The legend, on as many lines as it needs.
    bool cascade = false;
    for (const sim::BusMessage& message : messages) {
        cascade = cascade || KindOf(message) == BusKind::Uncommitted;
    }
    std::vector<std::pair<std::string, std::string>> legend = {
        {kSwitchColour, cascade ? "committed switch message" : "switch message"},
        {kPositionerColour, "positioner message"},
        {kOtherColour, "other message"},
        {"#9ab5d8", "repeat (E1): pale"},
    };
    if (cascade) {
        // Goes right after the committed switch's entry, so the two stand together.
        legend.insert(legend.begin() + 1, {kUncommittedColour, "uncommitted switch message"});
    }
    if (layout.inputPanel) {
        legend.push_back({kZapColour, "input a zap needs (ring), the card got it (dot)"});
    }
    if (layout.anglePanel) legend.push_back({kZapColour, "zap, and the satellite it needs (dot)"});
    legend.push_back({kUncheckedColour, "zap that failed (not checked)"});
    legend.push_back({kMismatchColour, "mismatch (cross)"});
    if (layout.anglePanel) {
        legend.push_back({kSatelliteColour, "satellite"});
        legend.push_back({kDishColour, "dish angle"});
    }
    // This entry and the ones below depend on what was really drawn, so the legend does not
    // explain marks that are absent.
    if (waited) legend.push_back({kWaitLegendColour, "tune waiting for the dish"});
    if (pictures) legend.push_back({kZapColour, "time to picture (line)"});
    if (noSignals) {
        legend.push_back({kNoSignalColour, "no signal when the host's lock wait ended (square)"});
    }
    if (axis.Stretched()) legend.push_back({"#4a5568", "time stretched where zaps come close"});
    double legendX = left;
    double legendY = laneBottom + 38;
    for (const auto& item : legend) {
        // An item that would cross the right margin starts a new line as a whole.
        if (legendX + TextWidth(item.second) > kWidth - kMargin) {
            legendX = left;
            legendY += 16;
        }
        draw.Text(Role::Legend, legendX, legendY, item.second).fill = item.first;
        legendX += TextWidth(item.second) + 14;
    }
    // Two legend lines fit the height set earlier. A third has its baseline 70 below the lane, so
    // the picture grows to 82 below it.
    layout.height = std::max(layout.height, legendY + 12);
    return layout;
}

}  // namespace hostsim
