// Where everything of the run's picture goes: the panels (the dish angle for
// a setup with a motor, one row per switch input for a setup with several
// inputs or none that turns), the bus lane, the passes' bands, the zaps'
// marks and labels, on one time axis that widens where zaps come close. The
// picture's writer only draws what this places; the tests read the same
// positions to see that no two texts meet.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "DishModel.h"

namespace hostsim {

struct ZapMark {
    double time = 0;     // when the host called Tune
    double endTime = 0;  // when the zap was over
    std::string label;
    bool checked = false;    // its needs were compared with what the card got
    bool needsDish = false;  // a stored position: the satellite at needAngle
    double needAngle = 0;
    bool mismatch = false;  // through the plug-in
    std::string note;       // needs and gets, in words
    int pass = -1;          // index of its pass (-1: before any)
    int messages = 0;       // DiSEqC messages the plug-in sent for it
    int repeats = 0;        // of them, repeats (framing E1)
    // The switch input: the row the channel needs ("port 1", "selectors 05
    // 02", in a cascade "input 2, port 1"), the row the card got ("" when not
    // checked) and the channel's polarisation and band ("V high").
    std::string needInput;
    std::string gotInput;
    std::string polarBand;
    bool dishWrong = false;   // the dish part fell short
    bool inputWrong = false;  // the switch part fell short
    // The plug-in's tune waited for the dish from waitStart on (0 s: no wait).
    double waitStart = 0;
    double waitSeconds = 0;
    // The host waited for a picture (a scenario's lock wait): it came
    // pictureSeconds after the zap's start, or (-1) not before the wait ended
    // at lockWaitEnd.
    bool pictureChecked = false;
    double pictureSeconds = -1;
    double lockWaitEnd = 0;
};

struct SatelliteLine {
    std::string name;
    double angle = 0;  // motor angle, degrees east positive
};

struct PassBand {
    std::string name;
    double time = 0;  // when the scenario's pass line came
};

// Everything the picture shows.
struct TimelineInput {
    std::vector<sim::DishMotion> motions;
    std::vector<sim::BusMessage> messages;
    std::vector<ZapMark> zaps;
    std::vector<SatelliteLine> satellites;
    std::map<int, std::string> lnbs;  // switch port: the LNB's name
    // A cascade's paths by row ("input 2, port 1", "input 3"): the LNB's name.
    std::map<std::string, std::string> paths;
    std::vector<PassBand> passes;
    double endTime = 0;
    bool motor = true;  // something in the run turns the dish
};

struct Box {
    double x = 0;  // left
    double y = 0;  // top
    double width = 0;
    double height = 0;
    double Right() const { return x + width; }
    double Bottom() const { return y + height; }
};

bool Overlap(const Box& a, const Box& b);
// Where a text lands, drawn at (x, y) on its baseline with its anchor and size.
Box TextBoxAt(double x, double y, const std::string& text, const std::string& anchor = "start",
              double size = 11);
bool Inside(const Box& inner, const Box& outer);

// What a shape stands for, so that a reader of the picture can find it.
enum class Role {
    Frame,       // a panel's or the lane's outline
    Grid,        // angle grid lines, row lines, ticks
    ZeroLine,    // the angle grid's 0 degree line
    Satellite,   // a satellite's line and name
    ZapLine,     // a zap's dashed line down to the lane
    ZapLabel,    // a zap's label in the rows on top
    InputLabel,  // a zap's polarisation and band on its input row
    NeedMark,    // the input a zap needs (ring)
    GotMark,     // the card got what the zap needs (dot)
    DishMark,    // the dish where a zap needs it (dot)
    Cross,       // a mismatch
    Wait,        // the plug-in's tune waited for the dish
    LockWait,    // the host's wait from a zap to its picture, or to the end of its lock wait
    NoSignal,    // no picture within the host's lock wait
    Band,        // a pass
    BandLabel,
    BusMark,  // one message, or a zap's messages as one mark
    BusCount,
    Axis,  // tick labels, row names, the lane's name
    Title,
    Legend,
};

const char* RoleName(Role role);

struct Shape {
    enum class Kind { Line, Rect, Circle, Cross, Text, Polyline };
    Kind kind = Kind::Line;
    Role role = Role::Grid;
    int zap = -1;  // the zap it belongs to (-1: none)
    int pass = -1;
    int group = -1;  // bus marks: the messages drawn as one mark share it
    // Line: (x, y) to (x2, y2); Rect: box; Circle and Cross: centre (x, y)
    // and radius r; Text: anchor point (x, y) on the baseline, box as drawn.
    double x = 0;
    double y = 0;
    double x2 = 0;
    double y2 = 0;
    double r = 0;
    Box box;
    std::string stroke;
    std::string fill;
    std::string dash;  // stroke-dasharray
    double strokeWidth = 1;
    double opacity = 1;
    std::string text;
    std::string anchor = "start";
    double fontSize = 11;
    std::string title;  // a tooltip
    bool repeat = false;
    std::string subclass;  // a further class: "uncommitted" for that switch's bus messages
    std::vector<std::pair<double, double>> points;  // Polyline
};

struct TimelineLayout {
    double width = 0;
    double height = 0;
    Box plot;  // everything drawn in time: the panels and the lane
    bool anglePanel = false;
    Box angle;
    bool inputPanel = false;
    Box inputs;
    std::vector<std::string> rows;  // the input panel's rows, top down
    Box lane;
    std::vector<Shape> shapes;  // in drawing order
    int thinnedLabels = 0;      // labels left out for want of room
};

TimelineLayout LayOutTimeline(const TimelineInput& input);

}  // namespace hostsim
