// The host simulator: the USALS bytes against worked values, the dish model's
// answers and bus times, the scenario parser's errors, and the shipped
// scenarios played against the built plug-in, checked in their transcripts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChannelNeeds.h"
#include "DishModel.h"
#include "HostSimProgram.h"
#include "PluginHost.h"
#include "Scenario.h"
#include "SvgWriter.h"
#include "TestDataFolder.h"
#include "TextFormat.h"
#include "UsalsAngle.h"

namespace {

// ---------------------------------------------------------------------------
// USALS
// ---------------------------------------------------------------------------

struct UsalsCase {
    // Names the row in a failure message, since the loop over the table checks its rows with the
    // same two expectations.
    const char* what;
    double latitude;
    double longitude;
    double satellite;
    // The high nibble is the direction, E or D. The low nibble holds the top four of the twelve
    // angle bits, and the second byte holds the low eight. For example, 829 sixteenths west is
    // 0x33D, which splits into D3 3D.
    BYTE first;
    BYTE second;
};

// Worked by hand with tan h = sin d / (cos d - cos lat * R/r), R/r = 6378/42164
// = 0.15127, d = satellite longitude - site longitude, east positive; the
// bytes are E (east) or D (west), then round(|h| * 16) in twelve bits.
const UsalsCase kUsalsCases[] = {
    // d = 0: h = 0 -> 0 sixteenths -> E0 00.
    {"on the site's meridian", 52.37, 4.90, 4.90, 0xE0, 0x00},
    // d = 14.3: sin 0.24700, cos 0.96902, cos 52.37 * R/r = 0.09236;
    // tan h = 0.24700 / 0.87666 = 0.28175, h = 15.735 -> 251.8 -> 252 = 0x0FC.
    {"Astra 19.2E from Amsterdam", 52.37, 4.90, 19.2, 0xE0, 0xFC},
    // d = -5.7: sin -0.09932, cos 0.99506; tan h = -0.09932 / 0.90270 =
    // -0.11003, h = -6.279 -> 100.5 -> 100 = 0x064, west.
    {"Thor 0.8W from Amsterdam", 52.37, 4.90, -0.8, 0xD0, 0x64},
    // Equator, d = -45: sin -0.70711, cos 0.70711, cos 0 * R/r = 0.15127;
    // tan h = -0.70711 / 0.55584 = -1.27214, h = -51.830 -> 829.3 -> 0x33D.
    {"45 degrees west from the equator", 0, 0, -45, 0xD3, 0x3D},
    // 60N, d = 60: sin 0.86603, cos 0.5, cos 60 * R/r = 0.07563;
    // tan h = 0.86603 / 0.42437 = 2.04075, h = 63.894 -> 1022.3 -> 0x3FE.
    {"60 degrees east from 60N", 60, 0, 60, 0xE3, 0xFE},
};

TEST(Usals, GotoAngleBytesMatchWorkedValues) {
    for (const UsalsCase& c : kUsalsCases) {
        const hostsim::Site site{c.latitude, c.longitude};
        // The angle calculation and its encoding are checked as one chain, so a wrong byte can
        // come from either function. The worked angle beside each row tells them apart: if the
        // angle gives the expected sixteenths, the encoding is at fault.
        const auto bytes = hostsim::GotoAngleBytes(hostsim::MotorAngle(site, c.satellite));
        EXPECT_EQ(bytes[0], c.first) << c.what;
        EXPECT_EQ(bytes[1], c.second) << c.what;
    }
}

// Visible while cos lat * cos d > R/r = 0.15127.
TEST(Usals, SatellitesBelowTheHorizonAreNotVisible) {
    // The limit R/r = 0.15127 is the cosine of about 81.3 degrees, so 80 and 85 lie on either side
    // of it, first in longitude and then in latitude.
    EXPECT_TRUE(hostsim::SatelliteVisible({0, 0}, 80));    // cos 80 = 0.174
    EXPECT_FALSE(hostsim::SatelliteVisible({0, 0}, 85));   // cos 85 = 0.087
    EXPECT_TRUE(hostsim::SatelliteVisible({80, 0}, 0));    // cos 80 = 0.174
    // Neither angle hides the satellite alone: 80N sees its own meridian, and 30 degrees of
    // longitude is little at the equator. Only the product of the cosines, 0.1504, drops below
    // 0.15127, so a check that looked at latitude and longitude separately would fail here.
    EXPECT_FALSE(hostsim::SatelliteVisible({80, 0}, 30));  // 0.174 * 0.866 = 0.150
}

// ---------------------------------------------------------------------------
// The dish model
// ---------------------------------------------------------------------------

sim::DriverBlock Message(std::initializer_list<BYTE> bytes) {
    // Zeroing the whole block first leaves the selectors, the value and the unused message bytes
    // at 0, so the model sees nothing but the listed bytes. The copy has no length check: the list
    // must fit the block's message array.
    sim::DriverBlock block = {};
    std::copy(bytes.begin(), bytes.end(), block.message);
    block.messageLength = static_cast<BYTE>(bytes.size());
    // The model tells messages from the driver's other requests by this command. The value and
    // switch blocks in the bus time test carry other commands and cost no bus time.
    block.command = contract::kCommandDiseqc;
    return block;
}

// Three bytes take 3 * 13.5 + 15 = 55.5 ms, four take 69.0 and five take 82.5. The same three
// figures turn up in the transcripts checked further down, where they identify messages by their
// length.
TEST(DishModel, BusTimeIs13AndAHalfMsPerByteAnd15MsSilence) {
    sim::DishModel dish;
    sim::DriverBlock value = {};
    value.command = contract::kCommandValue;
    value.value = 1;
    sim::DriverBlock selector = {};
    selector.command = contract::kCommandSwitch;
    selector.selector2 = 2;
    const struct {
        sim::DriverBlock block;
        double busMs;
    } cases[] = {
        {Message({0xE0, 0x31, 0x60}), 55.5},
        {Message({0xE0, 0x10, 0x38, 0xF4}), 69.0},
        {Message({0xE0, 0x31, 0x6E, 0xE0, 0x00}), 82.5},  // to 0: the dish stays
        {value, 0},  // the driver's own business: nothing on the cable
        {selector, 0},
    };
    // A separate sum of the expected bus times. Each answer has to start exactly where the
    // previous one ended, so after the three messages it stands at 207 ms and the last two blocks
    // must leave it there.
    double clockMs = 0;
    for (const auto& c : cases) {
        const sim::DishAnswer answer = dish.Accept(c.block);
        EXPECT_NEAR(answer.busSeconds * 1000, c.busMs, 1e-9) << answer.effect;
        EXPECT_NEAR(answer.busStart * 1000, clockMs, 1e-9);
        clockMs += c.busMs;
        // Settle waits for a turn to end. None of these messages sets off a turn, because the one
        // goto aims at 0, where a new dish already stands, so the clock may show bus time only.
        dish.Settle();
        EXPECT_NEAR(dish.Now() * 1000, clockMs, 1e-6);
    }
    // The message log holds what went over the cable: the value and switch blocks were accepted
    // too, but do not appear in it.
    EXPECT_EQ(dish.Messages().size(), 3u);
}

TEST(DishModel, GotoStoredSlotTurnsAtTheSetSpeed) {
    sim::DishModel dish;
    // SetAngle puts the dish somewhere without a message or a turn. The store command then records
    // the angle the dish has at that moment, so the dish must stand at 10 before slot 3 is stored.
    dish.SetAngle(10);
    dish.Accept(Message({0xE0, 0x31, 0x6A, 0x03}));  // store slot 3
    dish.SetAngle(-8);
    // The goto to the empty slot comes first on purpose: the next answer must still start from -8,
    // which shows that the refused goto did not move the dish.
    const sim::DishAnswer empty = dish.Accept(Message({0xE0, 0x31, 0x6B, 0x09}));
    EXPECT_FALSE(empty.turns);  // slot 9 holds nothing
    const sim::DishAnswer answer = dish.Accept(Message({0xE0, 0x31, 0x6B, 0x03}));
    ASSERT_TRUE(answer.turns);
    EXPECT_DOUBLE_EQ(answer.fromAngle, -8);
    EXPECT_DOUBLE_EQ(answer.toAngle, 10);
    // From -8 to 10 is 18 degrees, which at the starting speed of 1.8 degrees per second takes 10
    // s.
    EXPECT_NEAR(answer.turnSeconds, 18 / 1.8, 1e-9);
    // Accept has already moved the clock past the message's own bus time, and the turn begins
    // there. That is why the arrival is Now() plus the 10 s of turning, with no bus time added.
    const double arrival = dish.Now() + 10;
    EXPECT_TRUE(dish.Moving());
    dish.Settle();
    EXPECT_NEAR(dish.Now(), arrival, 1e-9);
    EXPECT_DOUBLE_EQ(dish.Angle(), 10);

    dish.SetSpeed(3.6);  // twice as fast back to slot 0, the reference
    // Slot 0 was never stored here, yet the goto works and leads to angle 0: the dish stands at
    // 10, so the way back is 10 degrees, about 2.78 s at 3.6 degrees per second.
    EXPECT_NEAR(dish.Accept(Message({0xE0, 0x31, 0x6B, 0x00})).turnSeconds, 10 / 3.6, 1e-9);
}

// These byte pairs are four of those in the USALS table, read in the other direction, so the
// model's decoding and the simulator's encoding are held to the same format. Sixteenths of a
// degree are exact in binary, which is why the angles can be compared without a tolerance.
TEST(DishModel, GotoAngleReadsDirectionNibbleAndSixteenths) {
    const struct {
        BYTE first, second;
        bool turns;
        double angle;
    } cases[] = {
        {0xE0, 0xFC, true, 15.75},     // 252 / 16
        {0xD0, 0x64, true, -6.25},     // 100 / 16, west
        {0xE3, 0xFE, true, 63.875},    // 1022 / 16
        {0xD3, 0x3D, true, -51.8125},  // 829 / 16
        {0xA0, 0x10, false, 0},        // no direction: ignored
    };
    for (const auto& c : cases) {
        // A new dish for each row starts at angle 0. The row without a direction expects 0 because
        // its message must leave the dish alone, which would not show on a dish that an earlier
        // row had turned.
        sim::DishModel dish;
        const sim::DishAnswer answer = dish.Accept(Message({0xE0, 0x31, 0x6E, c.first, c.second}));
        EXPECT_EQ(answer.turns, c.turns) << answer.effect;
        dish.Settle();
        EXPECT_DOUBLE_EQ(dish.Angle(), c.angle) << answer.effect;
    }
}

// A limit command carries no angle: the limit is set where the dish stands when it arrives. So
// SetAngle has to come before each of the two limit messages, and the west limit is set last,
// leaving the dish at -20.
TEST(DishModel, SoftLimitsHoldTheDishUntilSwitchedOff) {
    sim::DishModel dish;
    dish.SetAngle(5);
    dish.Accept(Message({0xE0, 0x31, 0x66}));  // east limit here
    dish.SetAngle(-20);
    dish.Accept(Message({0xE0, 0x31, 0x67}));  // west limit here
    const struct {
        sim::DriverBlock block;
        double end;
    } steps[] = {
        {Message({0xE0, 0x31, 0x6E, 0xE1, 0xE0}), 5},    // 30 E, held at 5 E
        {Message({0xE0, 0x31, 0x6E, 0xD1, 0xE0}), -20},  // 30 W, held at 20 W
        {Message({0xE0, 0x31, 0x63}), -20},              // limits off
        {Message({0xE0, 0x31, 0x6E, 0xE1, 0xE0}), 30},
    };
    // The steps run on one dish and depend on their order. E1 E0 is 0x1E0 = 480 sixteenths, so 30
    // degrees. The first row stops at 5, the same message in the last row reaches 30, and only the
    // limits-off message between them makes the difference.
    for (const auto& step : steps) {
        const sim::DishAnswer answer = dish.Accept(step.block);
        dish.Settle();
        EXPECT_DOUBLE_EQ(dish.Angle(), step.end) << answer.effect;
    }
}

// The data byte counts steps when its top bit is set, as a negative number in two's complement: F6
// is -10, so 10 steps, and 80 is -128, so 128 steps. Without the top bit it is a time in seconds,
// and 00 means run until halted.
TEST(DishModel, DriveCommandsCountStepsSecondsOrRunUntilHalted) {
    const struct {
        BYTE data;
        double end;
    } drives[] = {
        {0xF6, 1.0},   // 10 steps of 0.1 degrees
        {0x80, 12.8},  // 128 steps
        {0x05, 9.0},   // 5 s at 1.8 degrees per second
    };
    for (const auto& drive : drives) {
        // East and west each get a dish of their own, so both drives start from 0 and the west end
        // must mirror the east one.
        sim::DishModel east;
        east.Accept(Message({0xE0, 0x31, 0x68, drive.data}));
        east.Settle();
        // BYTE is an unsigned character type, so without the cast the stream would print a
        // character instead of the number.
        EXPECT_NEAR(east.Angle(), drive.end, 1e-9) << int(drive.data);
        sim::DishModel west;
        west.Accept(Message({0xE0, 0x31, 0x69, drive.data}));
        west.Settle();
        EXPECT_NEAR(west.Angle(), -drive.end, 1e-9) << int(drive.data);
    }

    // 00 runs on: the host does not wait for it, a halt 5 s later stops it
    // once the halt's own 55.5 ms have passed.
    sim::DishModel dish;
    const sim::DishAnswer drive = dish.Accept(Message({0xE0, 0x31, 0x68, 0x00}));
    EXPECT_TRUE(drive.continuous);
    // Settle must return although the dish is still turning: a drive with no end has no arrival to
    // wait for. A Settle that waited for Moving() to become false would never come back here.
    dish.Settle();
    EXPECT_TRUE(dish.Moving());
    dish.Advance(5);
    dish.Accept(Message({0xE0, 0x31, 0x60}));
    EXPECT_FALSE(dish.Moving());
    // The drive starts when its own message has left the bus, then runs for the 5 s of Advance and
    // the 0.0555 s of the halt message: 1.8 * 5.0555 = 9.0999 degrees.
    EXPECT_NEAR(dish.Angle(), 1.8 * 5.0555, 1e-9);
}

TEST(DishModel, CommittedMultiswitchTakesPortPolarisationAndBandFromTheMessage) {
    sim::DishModel dish;
    const sim::Reception before = dish.Receives();
    // -1 stands for not yet known. A switch that has had no message is not assumed to be on port
    // 0, vertical or low band, since each of those is a real setting with the value 0.
    EXPECT_EQ(before.port, -1);
    EXPECT_EQ(before.horizontal, -1);
    EXPECT_EQ(before.highBand, -1);
    const struct {
        // The high nibble is a mask that says which bits of the low nibble count; bits 2 and 3 of
        // the low nibble are the port. F9 has the full mask and the low nibble 1001, which gives
        // port 2, vertical, high band.
        BYTE data;
        int port;
        int horizontal;  // bit 1
        int highBand;    // bit 0
    } cases[] = {
        {0xF0, 0, 0, 0}, {0xF7, 1, 1, 1}, {0xF9, 2, 0, 1},
        {0xFE, 3, 1, 0}, {0x11, 3, 1, 1},  // mask 1: only the band bit counts
        {0xC0, 0, 1, 1},                   // mask C: only the port bits count
    };
    // One dish plays all the rows, and the last two need what came before. FE leaves port 3,
    // horizontal, low band; 11 then changes the band alone, and C0 changes the port alone to 0.
    // With the rows in another order the expected values would be wrong.
    for (const auto& c : cases) {
        const sim::DishAnswer answer = dish.Accept(Message({0xE0, 0x10, 0x38, c.data}));
        const sim::Reception card = dish.Receives();
        EXPECT_EQ(card.port, c.port) << answer.effect;
        EXPECT_EQ(card.horizontal, c.horizontal) << answer.effect;
        EXPECT_EQ(card.highBand, c.highBand) << answer.effect;
    }
    dish.Accept(Message({0xE0, 0x10, 0x38}));  // no data byte: nothing changes
    EXPECT_EQ(dish.CommittedPort(), 0);
    EXPECT_EQ(dish.Accept(Message({0xE0, 0x10, 0x38, 0xF5})).effect,
              "switch selects port 1, vertical, high band");
    // A message that sets only some bits leaves the others not yet known.
    sim::DishModel fresh;
    // 22 has only bit 1 in its mask, with that bit set, so the polarisation becomes known and the
    // port and band stay unknown. The effect text has to say so instead of naming port 0 or low
    // band.
    EXPECT_EQ(fresh.Accept(Message({0xE0, 0x10, 0x38, 0x22})).effect,
              "switch port not yet set, horizontal, band not yet set");
}

// ---------------------------------------------------------------------------
// Scenario files
// ---------------------------------------------------------------------------

TEST(ScenarioParser, ReadsStepsWithDefaultsQuotesAndComments) {
    const char* text =
        "# a comment line\n"
        "site 52.37N 4.9W\n"
        "\n"
        "defaults switch=3 low=9750000 motor=2\n"
        "tune 11778000 27500 V index=1 label=\"Das Erste\"  # trailing comment\n"
        "store \"Hot Bird 13E\"\n"
        "drive west 12\n"
        "raw E0 3160\n";
    hostsim::Scenario scenario;
    hostsim::ScenarioError error;
    ASSERT_TRUE(hostsim::ParseScenario(text, "s.txt", scenario, error)) << error.Text();
    // An ASSERT rather than an EXPECT, because the checks below index the steps up to 4 and would
    // read past the end of a shorter list.
    ASSERT_EQ(scenario.steps.size(), 5u);  // comments, blanks and defaults play nothing

    const hostsim::Step& site = scenario.steps[0];
    EXPECT_EQ(site.line, 2);
    EXPECT_DOUBLE_EQ(site.number, 52.37);
    // West longitudes and south latitudes are the awkward ones to read: here the letter W becomes
    // a minus sign, in line with the east-positive longitudes of the USALS calculation.
    EXPECT_DOUBLE_EQ(site.number2, -4.9);

    const hostsim::Step& tune = scenario.steps[1];
    EXPECT_EQ(tune.line, 5);
    EXPECT_EQ(tune.op, hostsim::Op::Tune);
    // The step keeps its text as written, quotes included, but without the trailing comment and
    // the spaces before it. The transcript prints this text as the step's heading, and StepOf
    // finds a step by it.
    EXPECT_EQ(tune.text, "tune 11778000 27500 V index=1 label=\"Das Erste\"");
    EXPECT_EQ(tune.name, "Das Erste");
    EXPECT_EQ(tune.tune.frequency, 11778000);
    EXPECT_EQ(tune.tune.symbolRate, 27500);
    EXPECT_EQ(tune.tune.polarisation, BDA_POLARISATION_LINEAR_V);
    // The switch type, the low frequency and the motor position come from the defaults line, while
    // the index comes from the tune line itself. Defaults are therefore merged into each tune as
    // it is read and make no step of their own.
    EXPECT_EQ(tune.tune.switchType, 3);
    EXPECT_EQ(tune.tune.lnbIndex, 1);
    EXPECT_EQ(tune.tune.motorPosition, 2);
    EXPECT_EQ(tune.tune.lowFrequency, 9750000);

    EXPECT_EQ(scenario.steps[2].op, hostsim::Op::Store);
    EXPECT_EQ(scenario.steps[2].name, "Hot Bird 13E");
    EXPECT_EQ(scenario.steps[3].op, hostsim::Op::Positioner);
    // A drive has no operation of its own: it becomes a positioner step with a first value of 2
    // for west and the number of steps as the second.
    EXPECT_EQ(scenario.steps[3].value1, 2);
    EXPECT_EQ(scenario.steps[3].value2, 12);
    // Hex bytes may be written apart or run together: E0 is one group and 3160 is another that
    // gives two bytes. A group with an odd number of digits is a mistake, as the error table below
    // shows.
    EXPECT_EQ(scenario.steps[4].bytes, (std::vector<BYTE>{0xE0, 0x31, 0x60}));
}

TEST(ScenarioParser, ReadsDriverSwitchAndSettingsLinesTheRestartAndPasses) {
    using hostsim::Op;
    const struct {
        const char* text;
        Op op;
        const char* name;  // the driver method, the pass
        HRESULT result;
        bool afterBus;
        bool missesFirst;
        bool none;             // settings none
        const char* settings;  // "KEY=VALUE;" each, in order
    } cases[] = {
        {"driver fail Get E_FAIL", Op::DriverFail, "Get", E_FAIL, false, false, false, ""},
        {"driver fail Get E_FAIL after-bus", Op::DriverFail, "Get", E_FAIL, true, false, false, ""},
        {"driver fail QuerySupported E_NOTIMPL", Op::DriverFail, "QuerySupported", E_NOTIMPL, false,
         false, false, ""},
        {"driver ok Get", Op::DriverOk, "Get", S_OK, false, false, false, ""},
        {"restart", Op::Restart, "", S_OK, false, false, false, ""},
        {"switch misses-first", Op::SwitchModel, "", S_OK, false, true, false, ""},
        {"switch reliable", Op::SwitchModel, "", S_OK, false, false, false, ""},
        {"settings none", Op::Settings, "", S_OK, false, false, true, ""},
        {"settings SwitchRepeats=1 PauseMs=50", Op::Settings, "", S_OK, false, false, false,
         "SwitchRepeats=1;PauseMs=50;"},
        // Written as given: odd values show what the plug-in makes of them.
        {"settings gotorepeats=9 PauseMs= SwitchRepeats=\"1 x\"", Op::Settings, "", S_OK, false,
         false, false, "gotorepeats=9;PauseMs=;SwitchRepeats=1 x;"},
        // A key the plug-in does not know, written on purpose: without its mark.
        {"settings ~DegreesPerSecnd=10 DegreesPerSecond=2", Op::Settings, "", S_OK, false, false,
         false, "DegreesPerSecnd=10;DegreesPerSecond=2;"},
        {"pass \"no settings file\"", Op::Pass, "no settings file", S_OK, false, false, false, ""},
    };
    for (const auto& c : cases) {
        hostsim::Scenario scenario;
        hostsim::ScenarioError error;
        ASSERT_TRUE(hostsim::ParseScenario(c.text, "s.txt", scenario, error)) << error.Text();
        ASSERT_EQ(scenario.steps.size(), 1u) << c.text;
        const hostsim::Step& step = scenario.steps[0];
        EXPECT_EQ(step.op, c.op) << c.text;
        EXPECT_EQ(step.name, c.name) << c.text;
        EXPECT_EQ(step.result, c.result) << c.text;
        EXPECT_EQ(step.afterBus, c.afterBus) << c.text;
        EXPECT_EQ(step.missesFirst, c.missesFirst) << c.text;
        EXPECT_EQ(step.nullName, c.none) << c.text;
        std::string settings;
        for (const auto& setting : step.settings) {
            settings += setting.first + "=" + setting.second + ";";
        }
        EXPECT_EQ(settings, c.settings) << c.text;
    }
}

TEST(ScenarioParser, StopsAtAMistakeWithTheLineAndWhatIsWrong) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"halt\nfrobnicate 3\n", "s.txt:2: unknown step 'frobnicate'"},
        {"raw E0 3G\n", "s.txt:1: bad hex '3G' (two hex digits per byte)"},
        {"raw E0 316\n", "s.txt:1: bad hex '316' (two hex digits per byte)"},
        {"halt\n\ndrive east\n", "s.txt:3: missing value: 'drive east' needs a number of steps"},
        {"tune 11778000 27500\n",
         "s.txt:1: missing value: 'tune 11778000 27500' needs a "
         "polarisation (H, V, L, R or N)"},
        {"tune 11778000 27500 V motor=\n", "s.txt:1: missing value: 'motor=' needs a value"},
        {"tune 11778000 27500 V speed=3\n", "s.txt:1: unknown tune setting 'speed'"},
        {"setswitch 3 two\n", "s.txt:1: bad number 'two' for the switch value"},
        {"drive west 300\n",
         "s.txt:1: value 300 for the number of steps does not fit one "
         "byte (0 to 255)"},
        {"gotox 19.2E\n",
         "s.txt:1: gotox needs the site: put 'site LATITUDE LONGITUDE' "
         "before it"},
        {"site 52N 5E\ngotox Astra\n",
         "s.txt:2: unknown satellite 'Astra' (name it with "
         "'satellite NAME LONGITUDE' first)"},
        {"store \"Hot Bird\n", "s.txt:1: a double quote is not closed"},
        {"site 95N 5E\n", "s.txt:1: latitude '95N' is beyond 90 degrees"},
        {"driver fail Get S_OK\n",
         "s.txt:1: bad result 'S_OK' (a failure code by name or in "
         "hex)"},
        {"goto angle E0\n", "s.txt:1: 'goto angle' needs two hex bytes, not 1"},
        {"driver fail Get E_FAIL later\n",
         "s.txt:1: unexpected 'later' after 'driver fail Get E_FAIL' (only 'after-bus' may "
         "follow)"},
        {"driver fail QuerySupported E_FAIL after-bus\n",
         "s.txt:1: 'after-bus' is for Get: QuerySupported carries no block"},
        {"restart now\n", "s.txt:1: unexpected 'now' after 'restart'"},
        {"switch\n", "s.txt:1: missing value: 'switch' needs misses-first or reliable"},
        {"switch cheap\n", "s.txt:1: unknown switch 'cheap' (misses-first or reliable)"},
        {"switch reliable now\n", "s.txt:1: unexpected 'now' after 'switch reliable'"},
        {"settings\n", "s.txt:1: missing value: 'settings' needs KEY=VALUE settings or 'none'"},
        {"settings Repeats=1\n",
         "s.txt:1: unknown setting 'Repeats' (SwitchRepeats, GotoRepeats or PauseMs)"},
        {"settings PauseMs\n", "s.txt:1: expected KEY=VALUE or 'none', not 'PauseMs'"},
        {"settings =5\n", "s.txt:1: expected KEY=VALUE or 'none', not '=5'"},
        {"settings ~=5\n", "s.txt:1: expected KEY=VALUE or 'none', not '~=5'"},
        {"settings ~pausems=5\n",
         "s.txt:1: '~' is for a key the plug-in does not know, not 'pausems'"},
        {"settings ~1=19.2E\n", "s.txt:1: '~' is for a key the plug-in does not know, not '1'"},
        {"settings none PauseMs=5\n", "s.txt:1: unexpected 'PauseMs=5' after 'settings none'"},
        {"pass\n", "s.txt:1: missing value: 'pass' needs a name"},
        {"pass one two\n", "s.txt:1: unexpected 'two' after 'pass one'"},
        {"lnb 4 Astra\n", "s.txt:1: port 4 is not 0 to 3"},
        {"lnb 16/0 Astra\n", "s.txt:1: uncommitted input 16 is not 0 to 15"},
        {"lnb 1/4 Astra\n", "s.txt:1: committed port 4 is not 0 to 3 (or - for none)"},
        {"lnb 1/-1 Astra\n", "s.txt:1: committed port -1 is not 0 to 3 (or - for none)"},
        {"lnb 1/x Astra\n", "s.txt:1: bad number 'x' for the committed port"},
        {"lnb 1/0\n", "s.txt:1: missing value: 'lnb 1/0' needs a name"},
        {"lnb 0 Astra\nlnb 1/0 Thor\n",
         "s.txt:2: an LNB on a switch port and one behind an uncommitted input: one cable has "
         "either a committed switch alone (lnb PORT) or a cascade (lnb INPUT/PORT)"},
        {"lnb 1/0 Thor\nlnb 0 Astra\n",
         "s.txt:2: an LNB on a switch port and one behind an uncommitted input: one cable has "
         "either a committed switch alone (lnb PORT) or a cascade (lnb INPUT/PORT)"},
        {"lnb 1/0 Thor\nlnb 1/- Astra\n",
         "s.txt:2: uncommitted input 1 leads to a committed switch already"},
        {"lnb 1/- Astra\nlnb 1/2 Thor\n",
         "s.txt:2: uncommitted input 1 leads straight to an LNB already"},
    };
    for (const auto& c : cases) {
        hostsim::Scenario scenario;
        hostsim::ScenarioError error;
        EXPECT_FALSE(hostsim::ParseScenario(c.text, "s.txt", scenario, error)) << c.text;
        EXPECT_EQ(error.Text(), c.message);
    }
}

// The cascade's LNBs behind an uncommitted input, on a committed port or
// straight on the input, and the settings file's [Switch] keys.
TEST(ScenarioParser, ReadsTheLnbsOfACascadeAndItsSwitchSettings) {
    const char* text =
        "lnb 0/3 \"Astra 19.2E\"\n"
        "lnb 15/0 \"Hot Bird 13E\"\n"
        "lnb 2/- \"Thor 0.8W\"\n"
        "lnb 0/1 \"Astra 23.5E\"\n"
        "settings Uncommitted=1 committed=0 Order=CommittedFirst\n";
    hostsim::Scenario scenario;
    hostsim::ScenarioError error;
    ASSERT_TRUE(hostsim::ParseScenario(text, "s.txt", scenario, error)) << error.Text();
    ASSERT_EQ(scenario.steps.size(), 5u);
    const struct {
        int input;
        LONG port;
        const char* name;
    } lnbs[] = {{0, 3, "Astra 19.2E"},
                {15, 0, "Hot Bird 13E"},
                {2, -1, "Thor 0.8W"},
                {0, 1, "Astra 23.5E"}};
    for (size_t i = 0; i < 4; ++i) {
        const hostsim::Step& step = scenario.steps[i];
        EXPECT_EQ(step.op, hostsim::Op::Lnb) << i;
        EXPECT_EQ(step.lnbInput, lnbs[i].input) << i;
        EXPECT_EQ(step.value1, lnbs[i].port) << i;
        EXPECT_EQ(step.name, lnbs[i].name) << i;
    }
    const std::vector<std::pair<std::string, std::string>> settings = {
        {"Uncommitted", "1"}, {"committed", "0"}, {"Order", "CommittedFirst"}};
    EXPECT_EQ(scenario.steps[4].settings, settings);
    // An LNB on a committed switch alone names no input.
    ASSERT_TRUE(hostsim::ParseScenario("lnb 2 Astra\n", "s.txt", scenario, error));
    EXPECT_EQ(scenario.steps[0].lnbInput, -1);
    EXPECT_EQ(scenario.steps[0].value1, 2);
}

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------

struct HostRun {
    // Stays -1 until RunHostSim has returned its code.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the whole simulator inside the test process and collects both its streams. The arguments
// are those after the program name, so an empty list means a command line with nothing on it.
HostRun Play(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    HostRun run;
    run.exitCode = hostsim::RunHostSim(arguments, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
}

// Joins the parts as they are, so ProgramFolder has to end with a path separator. The name may
// also be a search pattern, as ShippedScenarios passes one.
std::string Shipped(const std::string& name) { return sim::ProgramFolder() + "scenarios\\" + name; }

// The transcript of the occurrence-th step written as text, up to the next step.
std::string StepOf(const std::string& transcript, const std::string& text, int occurrence = 1) {
    // The bracket before the text and the line break after it make the match cover the complete
    // heading. Without the line break, a short step text would also find longer steps that merely
    // begin with it.
    const std::string heading = "] " + text + "\n";
    size_t at = 0;
    for (int found = 0; found < occurrence; ++found) {
        // The first search starts at 0, and the later ones start one character after the previous
        // match, so that the same heading is not found again.
        at = transcript.find(heading, found ? at + 1 : 0);
        if (at == std::string::npos) {
            // Marks the test as failed but lets it go on with an empty string. This matters to
            // callers that check for something being absent: that check passes on an empty string,
            // but the test has failed already.
            ADD_FAILURE() << "no step '" << text << "' (" << occurrence << ")";
            return std::string();
        }
    }
    // The next step begins with a bracket at the start of a line. The last step has none after it
    // and runs to the end of the transcript, summary included.
    const size_t end = transcript.find("\n[", at);
    return transcript.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The text with each run of blanks as one: table rows without their widths.
std::string Squeezed(const std::string& text) {
    std::string squeezed;
    for (const char c : text) {
        if (c != ' ' || squeezed.empty() || squeezed.back() != ' ') squeezed += c;
    }
    return squeezed;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search moves on by one character after each match, so overlapping matches would count
    // too. The parts looked for in these tests cannot overlap themselves.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Blocks offered to the driver in a step's transcript, accepted or refused.
int OfferedBlocks(const std::string& step) {
    // The words are matched together with the end of the time stamp before them, so that only the
    // transcript's own entries for blocks count, not the same words elsewhere in a step.
    return Count(step, " s  value request") + Count(step, " s  switch request") +
           Count(step, " s  DiSEqC, ");
}

// The DiSEqC messages of a step's transcript in order, their first four
// bytes each: "E0 10 39 F1|E0 10 38 F5|".
std::string MessagesOf(const std::string& step) {
    std::string messages;
    for (size_t at = step.find("DiSEqC, "); at != std::string::npos;
         at = step.find("DiSEqC, ", at + 1)) {
        messages += step.substr(step.find(": ", at) + 2, 11) + "|";
    }
    return messages;
}

// The line of text that starts with lead ("" when there is none).
std::string LineOf(const std::string& text, const std::string& lead) {
    const size_t at = text.find(lead);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
}

// Expected after runs with restarts, refused requests and failing drivers too, so that a reference
// kept on one of those paths makes a test fail.
constexpr char kBalanced[] = "references: every simulated object is back where it started";

TEST(HostSim, AScenarioWithAMistakeStopsBeforeAnyCall) {
    support::TestDataFolder data;
    // The mistake sits on the third line behind two correct ones. The empty output shows that the
    // file is parsed to the end before anything is played; otherwise the site and the tune would
    // already have left a transcript.
    data.Write("broken.txt", "site 52N 5E\ntune 11778000 27500 V\nfrobnicate\n");
    const std::string path = data.FilePath("broken.txt");
    const HostRun run = Play({path});
    EXPECT_EQ(run.exitCode, hostsim::kExitScenarioError);
    EXPECT_EQ(run.err, path + ":3: unknown step 'frobnicate'\n");
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(data.Exists("Plugins\\plugins.ini"));  // the plug-in was never loaded

    // A file that cannot be read gives the same exit code as a mistake in it, but its message has
    // no line number.
    const HostRun missing = Play({data.FilePath("absent.txt")});
    EXPECT_EQ(missing.exitCode, hostsim::kExitScenarioError);
    EXPECT_EQ(missing.err, data.FilePath("absent.txt") + ": cannot be read\n");
}

TEST(HostSim, CommandLineMistakesShowTheUsage) {
    // In order: no scenario at all, two options without their value, an unknown option, and more
    // than one scenario. The files named do not exist, so the command line has to be judged before
    // any file is opened.
    const std::vector<std::vector<std::string>> mistakes = {
        {}, {"--svg"}, {"--plugin"}, {"--bogus", "a.txt"}, {"a.txt", "b.txt"}};
    for (const auto& arguments : mistakes) {
        const HostRun run = Play(arguments);
        EXPECT_EQ(run.exitCode, hostsim::kExitUsage);
        EXPECT_NE(run.err.find("usage: hostsim"), std::string::npos) << run.err;
    }
    EXPECT_EQ(Play({"--help"}).exitCode, hostsim::kExitOk);
}

TEST(HostSim, APluginThatCannotBeLoadedEndsTheRun) {
    support::TestDataFolder data;
    // The scenario is a correct one on purpose: it is parsed before the plug-in is loaded, and a
    // mistake in it would end the run with the other exit code.
    const HostRun run =
        Play({"--plugin", data.FilePath("NoSuchPlugin.dll"), Shipped("02-four-port-switch.txt")});
    EXPECT_EQ(run.exitCode, hostsim::kExitNoPlugin);
    // The reason is looked for in the output and not in the error stream: loading the plug-in is
    // part of the transcript, unlike the mistakes in scenarios and command lines.
    EXPECT_NE(run.out.find("cannot load it: HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND)"),
              std::string::npos)
        << run.out;
}

// ---------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------

// One <text> of a picture: where it starts, how it is anchored, what it says.
struct SvgText {
    double x = 0;
    double y = 0;
    std::string anchor = "start";
    std::string text;  // without any <title> or <tspan> markup
    bool zap = false;  // a zap's label: the one kind with a <title> inside
};

double Attribute(const std::string& element, const std::string& name) {
    // The space before the name keeps x from matching the end of a longer attribute name. The 3
    // added below covers that space, the equals sign and the opening quote, and atof stops at the
    // closing quote. A missing attribute reads as 0.
    const size_t at = element.find(" " + name + "=\"");
    return at == std::string::npos ? 0 : atof(element.c_str() + at + name.size() + 3);
}

std::vector<SvgText> TextsOf(const std::string& svg) {
    std::vector<SvgText> texts;
    // A plain text search, not an XML parser: it relies on the picture closing each text element
    // and on attributes in double quotes. The space after the tag name keeps other elements whose
    // names begin with the same letters out.
    for (size_t at = svg.find("<text "); at != std::string::npos; at = svg.find("<text ", at + 1)) {
        const size_t open = svg.find('>', at);
        const size_t close = svg.find("</text>", open);
        const std::string element = svg.substr(at, open - at);
        SvgText text;
        text.x = Attribute(element, "x");
        text.y = Attribute(element, "y");
        const size_t anchor = element.find("text-anchor=\"");
        if (anchor != std::string::npos) {
            // 13 is the length of the attribute name with its equals sign and opening quote, so
            // the value runs from there to the next quote. An element without the attribute keeps
            // start, which is SVG's own default.
            text.anchor = element.substr(anchor + 13, element.find('"', anchor + 13) - anchor - 13);
        }
        std::string body = svg.substr(open + 1, close - open - 1);
        const size_t title = body.find("<title>");
        text.zap = title != std::string::npos;
        // Drops everything from the title to the end of the body, so the visible label has to come
        // before it. The zap flag must be set first, as the title is gone afterwards.
        if (text.zap) body.erase(title);
        // Removes one tag per round and keeps the characters between tags, so a name inside a
        // tspan survives. Entities are not decoded: an ampersand counts with all the characters of
        // its escape, which only makes the estimated width larger.
        for (size_t tag = body.find('<'); tag != std::string::npos; tag = body.find('<')) {
            body.erase(tag, body.find('>', tag) - tag + 1);
        }
        text.text = body;
        texts.push_back(text);
    }
    return texts;
}

// At 11 px sans-serif no character is wider than this on average.
constexpr double kCharWidth = 6.5;

// The horizontal extent of a text as drawn.
std::pair<double, double> Extent(const SvgText& text, double fontScale = 1) {
    // An estimate on the wide side: 8 characters give 8 * 6.5 = 52 px, so such a text anchored in
    // the middle at x = 100 covers 74 to 126. A label can therefore fail the check before it
    // really touches its neighbour.
    const double width = text.text.size() * kCharWidth * fontScale;
    if (text.anchor == "end") return {text.x - width, text.x};
    if (text.anchor == "middle") return {text.x - width / 2, text.x + width / 2};
    return {text.x, text.x + width};
}

// Every text lies inside the picture, and zap labels on one row never meet.
void ExpectLegibleLabels(const std::string& svg) {
    // Only the part before the first closing bracket is searched, so the size comes from the svg
    // element itself and not from a shape inside it.
    const double width = Attribute(svg.substr(0, svg.find('>')), "width");
    const double height = Attribute(svg.substr(0, svg.find('>')), "height");
    // Attribute gives 0 for a missing width, and this stops the function with a clear failure. It
    // returns from this function only; the calling test goes on.
    ASSERT_GT(width, 0);
    const std::vector<SvgText> texts = TextsOf(svg);
    for (const SvgText& text : texts) {
        // The title is drawn at 14 px, the rest at 11 px.
        const auto extent = Extent(text, text.y == 20 ? 14.0 / 11.0 : 1.0);
        EXPECT_GE(extent.first, 0) << text.text;
        EXPECT_LE(extent.second, width) << text.text;
        EXPECT_GT(text.y, 0) << text.text;
        EXPECT_LE(text.y, height) << text.text;
    }
    for (size_t i = 0; i < texts.size(); ++i) {
        for (size_t j = i + 1; j < texts.size(); ++j) {
            // Only two zap labels with the same y are compared. Different rows may overlap
            // sideways, and other texts are held to the picture's edges alone.
            if (!texts[i].zap || !texts[j].zap || texts[i].y != texts[j].y) continue;
            const auto a = Extent(texts[i]);
            const auto b = Extent(texts[j]);
            // Labels that just touch are allowed: the end of one may equal the start of the other.
            EXPECT_TRUE(a.second <= b.first || b.second <= a.first)
                << "'" << texts[i].text << "' and '" << texts[j].text << "' overlap";
        }
    }
}

// One element of a picture: its tag, its attributes and the text inside it.
struct SvgElement {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::string text;   // up to the first tag inside
    std::string title;  // its tooltip

    std::string Get(const std::string& name) const {
        const auto found = attributes.find(name);
        return found == attributes.end() ? std::string() : found->second;
    }
    double Number(const std::string& name) const { return atof(Get(name).c_str()); }
    int Zap() const { return Get("data-zap").empty() ? -1 : atoi(Get("data-zap").c_str()); }
    int Pass() const { return Get("data-pass").empty() ? -1 : atoi(Get("data-pass").c_str()); }
    // The first word of its class: what it stands for.
    std::string Role() const {
        const std::string names = Get("class");
        return names.substr(0, names.find(' '));
    }
    bool Repeat() const { return Get("class").find(" repeat") != std::string::npos; }
};

std::vector<SvgElement> ElementsOf(const std::string& svg) {
    std::vector<SvgElement> elements;
    for (size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1)) {
        if (svg[at + 1] == '/') continue;
        const size_t close = svg.find('>', at);
        const std::string tag = svg.substr(at + 1, close - at - 1);
        SvgElement element;
        element.tag = tag.substr(0, tag.find_first_of(" />"));
        for (size_t eq = tag.find("=\""); eq != std::string::npos; eq = tag.find("=\"", eq + 1)) {
            const size_t name = tag.rfind(' ', eq) + 1;
            const size_t end = tag.find('"', eq + 2);
            element.attributes[tag.substr(name, eq - name)] = tag.substr(eq + 2, end - eq - 2);
            eq = end;
        }
        if (tag.back() != '/')
            element.text = svg.substr(close + 1, svg.find('<', close) - close - 1);
        if (element.tag == "title" && !elements.empty()) {
            elements.back().title = element.text;
            continue;
        }
        elements.push_back(element);
    }
    return elements;
}

struct Picture {
    std::vector<SvgElement> elements;
    hostsim::Box plot;
    hostsim::Box lane;
    bool anglePanel = false;
    bool inputPanel = false;
    std::vector<std::string> rows;

    explicit Picture(const std::string& svg) : elements(ElementsOf(svg)) {
        for (const SvgElement& element : elements) {
            if (element.tag != "g") continue;
            const hostsim::Box box = {element.Number("data-x"), element.Number("data-y"),
                                      element.Number("data-width"), element.Number("data-height")};
            const std::string& role = element.Get("class");
            if (role == "plot-area") plot = box;
            if (role == "bus-lane") lane = box;
            if (role == "angle-panel") anglePanel = true;
            if (role == "input-panel") {
                inputPanel = true;
                std::istringstream names(element.Get("data-rows"));
                for (std::string row; std::getline(names, row, '|');) rows.push_back(row);
            }
        }
    }

    std::vector<const SvgElement*> Of(const std::string& role, int zap = -2) const {
        std::vector<const SvgElement*> found;
        for (const SvgElement& element : elements) {
            if (element.Role() == role && (zap == -2 || element.Zap() == zap)) {
                found.push_back(&element);
            }
        }
        return found;
    }
};

bool CrossInside(const SvgElement& cross, const hostsim::Box& plot) {
    const double x = cross.Number("data-x");
    const double y = cross.Number("data-y");
    const double r = 5;
    return hostsim::Inside({x - r, y - r, 2 * r, 2 * r}, plot);
}

// The bus lane's marks stand apart: each mark (or each zap's marks drawn as
// one) at least 2 px from the next. Answers how many messages they show.
int ExpectReadableBusLane(const Picture& picture) {
    std::vector<std::pair<double, double>> spans;  // per mark drawn as one
    std::vector<std::string> groups;
    int messages = 0;
    for (const SvgElement* mark : picture.Of("bus-mark")) {
        const double x = mark->Number("x");
        const double right = x + mark->Number("width");
        EXPECT_TRUE(hostsim::Inside({x, mark->Number("y"), right - x, mark->Number("height")},
                                    picture.lane));
        const std::string& title = mark->title;
        // The first segment of a merged mark says how many messages it stands for
        // (the picture keeps two decimals).
        const size_t of = title.find(" messages:");
        if (!groups.empty() && std::fabs(spans.back().first - x) < 1e-6) continue;  // a segment
        spans.push_back({x, right});
        messages += of != std::string::npos ? atoi(title.c_str()) : 1;
        groups.push_back(title);
    }
    for (size_t i = 1; i < spans.size(); ++i) {
        EXPECT_GE(spans[i].first - spans[i - 1].second, 2 - 0.011) << "bus mark " << i;
    }
    return messages;
}

TEST(TimelineSvg, ZapsAtOneMomentTakeRowsOfTheirOwnAndStayInside) {
    hostsim::TimelineInput input;
    input.motions = {{0, 10, 0, 20, false}};
    std::vector<hostsim::ZapMark>& zaps = input.zaps;
    for (const char* label : {"first channel", "second channel", "third channel"}) {
        hostsim::ZapMark zap;
        zap.time = zap.endTime = 10;
        zap.label = label;
        zap.checked = true;
        zap.needsDish = true;
        zap.needAngle = 20;
        zaps.push_back(zap);
    }
    hostsim::ZapMark late;  // at the very end, with a long label
    late.time = late.endTime = 10;
    late.label = "a channel with a long name at the right edge";
    late.checked = true;
    late.mismatch = true;  // the switch input, no dish needed
    zaps.push_back(late);
    input.satellites = {{"Astra 19.2E", 15.74}, {"Astra 23.5E", 16.0}, {"Far East", 60}};
    input.endTime = 10;
    const std::string svg = hostsim::TimelineSvg(input);
    ExpectLegibleLabels(svg);
    std::vector<double> rows;
    for (const SvgText& text : TextsOf(svg)) {
        if (text.zap) rows.push_back(text.y);
    }
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_NE(rows[0], rows[1]);
    EXPECT_NE(rows[1], rows[2]);
    EXPECT_NE(svg.find(">a channel with a long name at the right edge (mismatch)<"),
              std::string::npos);
    EXPECT_EQ(Count(svg, "<circle"), 3);  // the dish where three zaps need it
    EXPECT_EQ(Count(svg, "<path"), 1);    // and one cross
    // Every satellite named, two close ones kept apart.
    double astra = 0;
    double other = 0;
    for (const SvgText& text : TextsOf(svg)) {
        if (text.text == "Astra 19.2E") astra = text.y;
        if (text.text == "Astra 23.5E") other = text.y;
    }
    EXPECT_GE(std::fabs(astra - other), 11);
    EXPECT_NE(svg.find(">Far East<"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The shipped scenarios
// ---------------------------------------------------------------------------

std::vector<std::string> ShippedScenarios() {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA(Shipped("*.txt").c_str(), &found);
    // With no match there is no handle to close. The empty list then fails the check for at least
    // three scenarios, so missing files cannot make the loop over them pass by doing nothing.
    if (search == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already filled in the first match, so its name has to be taken before the
    // next one is asked for.
    do {
        names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

// The number after `lead` in the transcript (-1 when it isn't there).
int NumberAfter(const std::string& transcript, const std::string& lead) {
    const size_t at = transcript.find(lead);
    // atoi reads the digits and stops at the first other character, so the lead must end right
    // before the number. The -1 cannot be mistaken for a count and fails the check for 0 or more.
    return at == std::string::npos ? -1 : atoi(transcript.c_str() + at + lead.size());
}

// The one shipped scenario whose zaps fall short on purpose, in its first
// pass only: a switch that misses the first message, before the settings
// have the plug-in repeat it.
constexpr char kMissesOnPurpose[] = "04-cheap-switch-repeats.txt";

// The cascade of eight LNBs: its second pass sets the switches' Order the
// wrong way round on purpose.
constexpr char kCascade[] = "06-cascade-eight-lnbs.txt";

// The transcript of a pass, from its pass line to the next.
std::string PassOf(const std::string& transcript, int pass) {
    size_t at = transcript.find("] pass ");
    for (int i = 0; i < pass && at != std::string::npos; ++i)
        at = transcript.find("] pass ", at + 1);
    if (at == std::string::npos) return std::string();
    const size_t end = transcript.find("] pass ", at + 1);
    const size_t summary = transcript.find("\nZap summary\n", at);
    return transcript.substr(at, std::min(end, summary) - at);
}

// The mismatches through the plug-in of each pass, as the summary counts them.
std::vector<int> MismatchesByPass(const std::string& transcript) {
    std::vector<int> counts;
    const size_t total = transcript.find("\nMismatches: ");
    if (total == std::string::npos) return counts;
    size_t at = transcript.find('\n', total + 1);
    while (transcript.compare(at, 8, "\n  pass ") == 0) {
        const size_t end = transcript.find('\n', at + 1);
        const std::string line = transcript.substr(at, end - at);
        counts.push_back(atoi(line.c_str() + line.find("): ") + 3));
        at = end;
    }
    return counts;
}

TEST(ShippedScenario, EveryOneGivesEachChannelWhatItNeedsWithNoMoreMessagesThanAResendingHost) {
    const std::vector<std::string> scenarios = ShippedScenarios();
    EXPECT_GE(scenarios.size(), 4u);
    bool playedOnPurpose = false;
    for (const std::string& name : scenarios) {
        SCOPED_TRACE(name);
        support::TestDataFolder data;
        const std::string svg = data.FilePath("run.svg");
        const HostRun run = Play({"--svg", svg, Shipped(name)});
        const std::string& t = run.out;
        ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
        EXPECT_NE(t.find(kBalanced), std::string::npos);
        const size_t line = t.find("Mismatches: ");
        ASSERT_NE(line, std::string::npos) << t;
        const std::string picture = data.Read("run.svg");
        ExpectLegibleLabels(picture);
        // Repeats are what the user's settings asked for: the plug-in sends
        // no more of its own than a resending host.
        const int sent = NumberAfter(t, "The plug-in sent ");
        const int repeats = std::max(NumberAfter(t, " DiSEqC messages, "), 0);
        const int resent = NumberAfter(t, "where a resending host sends ");
        EXPECT_GE(sent, 0);
        EXPECT_LE(sent - repeats, resent);
        // The pass that falls short on purpose (-1: none).
        const int wrongPass = name == kMissesOnPurpose ? 0 : name == kCascade ? 1 : -1;
        if (wrongPass < 0) {
            EXPECT_EQ(t.substr(line, t.find('\n', line) - line),
                      "Mismatches: 0 through the plug-in, 0 from a resending host.");
            EXPECT_EQ(Count(t, "MISMATCH"), 0);
            EXPECT_EQ(Count(picture, "(mismatch)"), 0);
            continue;
        }
        // Mismatches through the plug-in, all in that pass.
        const size_t wrong = static_cast<size_t>(wrongPass);
        playedOnPurpose = true;
        const std::vector<int> passes = MismatchesByPass(t);
        ASSERT_GE(passes.size(), 2u) << t;
        EXPECT_GT(passes[wrong], 0);
        for (size_t pass = 0; pass < passes.size(); ++pass) {
            if (pass != wrong) {
                EXPECT_EQ(passes[pass], 0) << pass;
            }
        }
        EXPECT_EQ(NumberAfter(t, "Mismatches: "), passes[wrong]);
        EXPECT_EQ(Count(t, "MISMATCH"), passes[wrong]);
        EXPECT_EQ(Count(PassOf(t, wrongPass), "MISMATCH"), passes[wrong]);
        EXPECT_EQ(Count(picture, "(mismatch)"), passes[wrong]);
    }
    EXPECT_TRUE(playedOnPurpose);
}

// The installer turns the dish by hand between two tunes for the same
// position: no plug-in can know, and the summary says so.
TEST(HostSim, AChannelThatDoesNotGetWhatItNeedsIsFlaggedAndCounted) {
    support::TestDataFolder data;
    data.Write("by-hand.txt",
               "site 52.37N 4.90E\n"
               "satellite \"Astra 19.2E\" 19.2E\n"
               "gotox \"Astra 19.2E\"\n"
               "store \"Astra 19.2E\"\n"
               "tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"\n"
               "dish angle 30E\n"
               "tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"\n");
    const std::string svg = data.FilePath("run.svg");
    const HostRun run = Play({"--svg", svg, data.FilePath("by-hand.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find("Mismatches: 1 through the plug-in, 0 from a resending host."),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("* line 7 through the plug-in: dish wrong; the channel needs Astra 19.2E, "
                     "the card gets 30.00 E"),
              std::string::npos)
        << t;
    // Both tunes have the same text, so the second occurrence has to be asked for. The first one,
    // before the dish was turned by hand, is the one that was right.
    EXPECT_NE(StepOf(t, "tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"", 2)
                  .find("the channel needs Astra 19.2E: MISMATCH, dish wrong"),
              std::string::npos);
    const std::string picture = data.Read("run.svg");
    EXPECT_EQ(Count(picture, "Astra: ZDF (mismatch)"), 1);
    // The picture marks a mismatch with a cross, so there is one cross for the one mismatch.
    EXPECT_EQ(Count(picture, "<path"), 1);
    ExpectLegibleLabels(picture);
}

// A committed switch and a dish with Astra 19.2E stored at position 1 and
// Hot Bird 13E at 2, the dish left on Hot Bird.
constexpr char kTwoStoredSatellites[] =
    "site 52.37N 4.90E\n"
    "satellite \"Astra 19.2E\" 19.2E\n"
    "satellite \"Hot Bird 13E\" 13.0E\n"
    "defaults switch=3\n"
    "gotox \"Astra 19.2E\"\n"
    "store \"Astra 19.2E\"\n"
    "gotox \"Hot Bird 13E\"\n"
    "store \"Hot Bird 13E\"\n";

// After a restart the new plug-in object sends the goto for its first
// channel; a switch selection and a goto that the driver carried out and then
// refused are sent again on the zap back to the channel before.
TEST(HostSim, ARestartAndAFailureAfterTheBusLeaveNothingAssumed) {
    support::TestDataFolder data;
    data.Write("assume-nothing.txt",
               std::string(kTwoStoredSatellites) +
                   "restart\n"
                   "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"\n"
                   "driver fail Get E_FAIL after-bus\n"
                   "tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"\n"
                   "driver ok\n"
                   "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"\n");
    const HostRun run = Play({data.FilePath("assume-nothing.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    // The old object goes and a new one comes as at start-up.
    const std::string restart = StepOf(t, "restart");
    EXPECT_NE(restart.find("ReleaseFilterGraph -> "), std::string::npos) << restart;
    EXPECT_NE(restart.find("Release -> 0\n  FreeLibrary"), std::string::npos) << restart;
    for (const char* stage : {"LoadLibrary ", "CreateBDAPlugin ", "name the plug-in",
                              "register the plug-in", "attach Wine's filter graph"}) {
        EXPECT_EQ(Count(t, std::string("] ") + stage), 2) << stage;
        EXPECT_EQ(Count(t, std::string("[restart] ") + stage), 1) << stage;
    }
    EXPECT_EQ(Count(t, "RegisterPlugin -> S_OK"), 2);
    EXPECT_EQ(Count(t, "SetFilterGraph(a graph with the tuner filter) -> "), 2);
    EXPECT_EQ(Count(t, "    9  (the host restarts: a new plug-in object from here on)\n"), 2);

    // The dish stayed on Hot Bird: the first channel turns it to Astra.
    const std::string first =
        StepOf(t, "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"");
    EXPECT_NE(first.find("E0 31 6B 01"), std::string::npos) << first;
    EXPECT_NE(first.find("dish turns 8.94 E -> 15.75 E"), std::string::npos) << first;
    EXPECT_NE(first.find(": delivered"), std::string::npos) << first;

    // Carried out, then refused: the switch and the dish moved all the same.
    const std::string failed =
        StepOf(t, "tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"");
    EXPECT_EQ(Count(failed, "then refused: driver Get -> E_FAIL after carrying the block out"), 3)
        << failed;
    EXPECT_NE(failed.find("bus 69.0 ms -> switch selects port 1"), std::string::npos) << failed;
    EXPECT_NE(failed.find("dish turns 15.75 E -> 8.94 E"), std::string::npos) << failed;
    EXPECT_NE(
        t.find("   12  11034000 V Hot Bird: Rai 1    not checked: the driver refused a request"),
        std::string::npos);

    // The zap back selects the switch and sends the goto again.
    const std::string back =
        StepOf(t, "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 2);
    EXPECT_NE(back.find("bus 69.0 ms -> switch selects port 0, horizontal, high band"),
              std::string::npos)
        << back;
    EXPECT_NE(back.find("dish turns 8.94 E -> 15.75 E"), std::string::npos) << back;
    EXPECT_NE(back.find(": delivered"), std::string::npos) << back;
    EXPECT_NE(t.find("Mismatches: 0 through the plug-in, 0 from a resending host."),
              std::string::npos);
}

// The settings repeat the plug-in's own switch message and goto of a stored
// position, with a pause before each repeat and before the goto that follows
// a switch message; the host's own goto and raw message go out once. The
// simulated clock charges every pause it sees, and nothing once the file is gone.
TEST(HostSim, SettingsRepeatThePluginsOwnMessagesAndTheClockChargesEachPause) {
    support::TestDataFolder data;
    data.Write("settings.txt",
               std::string(kTwoStoredSatellites) +
                   "settings SwitchRepeats=1 GotoRepeats=2 PauseMs=50\n"
                   "restart\n"
                   "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"\n"
                   "setswitch 3 1\n"
                   "goto \"Hot Bird 13E\"\n"
                   "goto slot 1\n"
                   "raw E0 10 38 F0\n"
                   "settings none\n"
                   "restart\n"
                   "tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"\n");
    const HostRun run = Play({data.FilePath("settings.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    const std::string pause = "pause 50.0 ms: the plug-in waits before its next message\n";
    const struct {
        const char* step;
        const char* messages;  // the first bytes of each message, in order
        int pauses;
    } steps[] = {
        {"tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"",
         "E0 10 38 F3|E1 10 38 F3|E0 31 6B 01|E1 31 6B 01|E1 31 6B 01|", 4},
        {"setswitch 3 1", "E0 10 38 F7|E1 10 38 F7|", 1},
        {"goto \"Hot Bird 13E\"", "E0 31 6B 02|E1 31 6B 02|E1 31 6B 02|", 2},
        {"goto slot 1", "E0 31 6B 01|", 0},
        {"raw E0 10 38 F0", "E0 10 38 F0|", 0},
        {"tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"",
         "E0 10 38 F4|E0 31 6B 02|", 0},
    };
    for (const auto& step : steps) {
        const std::string text = StepOf(t, step.step);
        std::string messages;
        for (size_t at = text.find("DiSEqC, "); at != std::string::npos;
             at = text.find("DiSEqC, ", at + 1)) {
            const size_t bytes = text.find(": ", at) + 2;
            messages += text.substr(bytes, 11) + "|";
        }
        EXPECT_EQ(messages, step.messages) << text;
        EXPECT_EQ(Count(text, pause), step.pauses) << text;
    }
    // The first repeat of the tune's goto: its pause follows the goto's 69 ms.
    const std::string tune = StepOf(t, steps[0].step);
    const size_t first = tune.find("DiSEqC, 4 bytes: E0 31 6B 01");
    const size_t repeat = tune.find("DiSEqC, 4 bytes: E1 31 6B 01");
    ASSERT_NE(first, std::string::npos);
    ASSERT_NE(repeat, std::string::npos);
    const double sent = atof(tune.c_str() + tune.rfind("\n", first) + 1);
    const double repeated = atof(tune.c_str() + tune.rfind("\n", repeat) + 1);
    EXPECT_NEAR(repeated - sent, 0.069 + 0.050, 1e-6) << tune;
    // The zap summary counts its messages, repeats and pauses.
    // The goto's repeats come while the dish turns: it turns no longer.
    EXPECT_NE(
        Squeezed(t).find("\n 11 11953000 H Astra: ZDF S_OK 6 5 345.0 200.0 3.8 | 3 2 138.0 3.8\n"),
        std::string::npos)
        << t;
    EXPECT_NE(t.find("The plug-in sent 7 DiSEqC messages, 3 of them repeats that the settings "
                     "asked for, where a resending host sends 4: 483.0 ms of bus time and 200.0 "
                     "ms of pauses against 276.0 ms; the dish turned 7.6 s against 7.6 s."),
              std::string::npos)
        << t;
    EXPECT_FALSE(data.Exists("SatTunerPlugin.ini"));
    EXPECT_NE(t.find("SatTunerPlugin.ini\n(no such file)"), std::string::npos);
}

// Without the companion where the session looks for it, one line says so
// and the run goes on.
TEST(HostSim, WithoutTheCompanionOneLineSaysSoAndTheRunGoesOn) {
    support::TestDataFolder data;
    data.Write("s.txt", "settings SwitchRepeats=1\nrestart\nlist\n");
    const std::string tool = data.FilePath("NoSuchTool.exe");
    const HostRun run = Play({"--tool", tool, data.FilePath("s.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);
    EXPECT_NE(StepOf(t, "settings SwitchRepeats=1")
                  .find("  a plug-in object made from now on reads it\n"
                        "  no SatTunerTool check: there is no " +
                        tool + "\n"),
              std::string::npos)
        << t;
    EXPECT_EQ(Count(t, "SatTunerTool"), 1) << t;
    EXPECT_NE(StepOf(t, "list").find("GetPositionCount -> S_OK  count 0"), std::string::npos);
}

// Where the companion's verdict is on another file (here a position file
// that a store refuses), the transcript shows the whole of its answer.
TEST(HostSim, TheCompanionsWholeAnswerWhereItsVerdictIsOnAnotherFile) {
    support::TestDataFolder data;
    data.Write("MotorPosition.ini", "[Position]\r\n0=three\r\n1=Astra,1\r\n");
    data.Write("s.txt", "settings SwitchRepeats=1\n");
    const HostRun run = Play({"--keep", data.FilePath("s.txt")});
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << run.out;
    const std::string step = StepOf(run.out, "settings SwitchRepeats=1");
    EXPECT_NE(step.find("  SatTunerTool check says (exit code 2: a file that a store refuses):\n"
                        "      data folder: "),
              std::string::npos)
        << step;
    for (const char* lead :
         {"      SatTunerPlugin.ini:", "         2 used    SwitchRepeats=1: 1 repeat",
          "      MotorPosition.ini", "      Plugins\\plugins.ini"}) {
        EXPECT_NE(LineOf(step, lead), "") << lead << "\n" << step;
    }
    EXPECT_NE(LineOf(step, "        a store refuses the file")
                  .find("key 0, the count, is no whole "
                        "number"),
              std::string::npos)
        << step;
}

// Scenario 05 played once with its picture, for the tests that look at it:
// its second pass waits for the dish in earnest.
struct PlayedRun {
    HostRun run;
    std::string svg;
};

const PlayedRun& MotorWaits() {
    static const PlayedRun played = [] {
        support::TestDataFolder data;
        PlayedRun result;
        result.run = Play({"--svg", data.FilePath("run.svg"), Shipped("05-usals-motor-waits.txt")});
        result.svg = data.Read("run.svg");
        return result;
    }();
    return played;
}

// Each settings step is followed by the companion's check of the file: every
// line as written with its verdict, what follows, and not the position file.
// Scenario 05's first pass misspells the dish's speed: the check ignores the
// line and says what was meant, and no tune waits; the second pass's file is
// used throughout.
TEST(ShippedScenario, MotorWaitsShowsTheCompanionsVerdictOnEachSettingsLine) {
    const HostRun& run = MotorWaits().run;
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    const struct {
        const char* step;
        const char* heading;
        const char* speed;  // the check's line of the dish's speed
        const char* wait;   // what follows for the wait
        int ignored;
    } passes[] = {
        {"settings Latitude=52.52N Longitude=13.40E ~DegreesPerSecnd=10 1=19.2E 2=13.0E 3=28.2E "
         "4=0.8W",
         "SatTunerTool check says (exit code 1: a line is ignored):",
         "         5 ignored DegreesPerSecnd=10: \"DegreesPerSecnd\" is not a key of [Motor]; did "
         "you mean DegreesPerSecond?",
         "        wait: none: without DegreesPerSecond a tune does not wait for the dish", 1},
        {"settings Latitude=52.52N Longitude=13.40E DegreesPerSecond=10 1=19.2E 2=13.0E 3=28.2E "
         "4=0.8W",
         "SatTunerTool check says (exit code 0: every line is used):",
         "         5 used    DegreesPerSecond=10: the dish turns 10 degrees a second",
         "        longest wait: 3.7 s, for position 3", 0},
    };
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.step);
        const std::string step = StepOf(t, pass.step);
        const size_t heading =
            step.find("\n  a plug-in object made from now on reads it\n  " +
                      std::string(pass.heading) + "\n      SatTunerPlugin.ini:\n");
        ASSERT_NE(heading, std::string::npos) << step;
        const std::string check = step.substr(heading);
        EXPECT_NE(check.find("\n" + std::string(pass.speed) + "\n"), std::string::npos) << check;
        EXPECT_NE(check.find("\n" + std::string(pass.wait)), std::string::npos) << check;
        EXPECT_EQ(Count(check, " ignored "), pass.ignored) << check;
        EXPECT_EQ(check.find("data folder"), std::string::npos) << check;
        EXPECT_EQ(check.find("MotorPosition.ini"), std::string::npos) << check;
        // Every line of the file as written, numbered, and no more: after
        // the line's number and the verdict's column, each as written.
        const size_t kTextAt = std::string("      ").size() + 5 + std::string("ignored ").size();
        const size_t file = step.find("SatTunerPlugin.ini:\n");
        std::istringstream written(step.substr(file, heading - file));
        std::string line;
        std::getline(written, line);
        int number = 0;
        while (std::getline(written, line)) {
            const std::string text = line.substr(std::string("      ").size());
            const std::string numbered = LineOf(check, sim::Format("      %4d ", ++number));
            ASSERT_GT(numbered.size(), kTextAt) << line << "\n" << check;
            EXPECT_EQ(numbered.substr(kTextAt, text.size()), text) << check;
        }
        EXPECT_EQ(number, 10);
        EXPECT_EQ(LineOf(check, sim::Format("      %4d ", number + 1)), "") << check;
    }
}

TEST(ShippedScenario, MotorisedDishStoresFourSatellitesAndZapsAcrossThem) {
    support::TestDataFolder data;
    const std::string svg = data.FilePath("run.svg");
    const HostRun run = Play({"--svg", svg, Shipped("01-motorised-dish.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    // Installation: each satellite found by its USALS bytes, stored in turn.
    const struct {
        const char* gotox;
        const char* bytes;
        const char* store;
        const char* slot;
    } installed[] = {
        {"gotox \"Astra 19.2E\"", "E0 31 6E E0 FC", "store \"Astra 19.2E\"", "E0 31 6A 01"},
        {"gotox \"Hot Bird 13E\"", "E0 31 6E E0 8F", "store \"Hot Bird 13E\"", "E0 31 6A 02"},
        {"gotox \"Astra 28.2E\"", "E0 31 6E E1 99", "store \"Astra 28.2E\"", "E0 31 6A 03"},
        {"gotox \"Thor 0.8W\"", "E0 31 6E D0 64", "store \"Thor 0.8W\"", "E0 31 6A 04"},
    };
    for (const auto& satellite : installed) {
        const std::string gotox = StepOf(t, satellite.gotox);
        EXPECT_NE(gotox.find(satellite.bytes), std::string::npos) << gotox;
        EXPECT_NE(gotox.find("-> S_OK"), std::string::npos) << gotox;
        EXPECT_NE(StepOf(t, satellite.store).find(satellite.slot), std::string::npos);
    }
    EXPECT_NE(StepOf(t, "gotox \"Thor 0.8W\"").find("dish turns 25.56 E -> 6.25 W in 17.7 s"),
              std::string::npos);

    // Zapping: the first request sends no goto, as storing Thor put the dish
    // at its position; later ones drive wherever the dish stands elsewhere
    // than their position, also after the host turned it itself, and after
    // the host's restart.
    const struct {
        const char* step;
        int occurrence;
        const char* gotoBytes;  // nullptr: no goto
        const char* dish;
    } zaps[] = {
        {"tune 11216000 24500 V motor=4 label=\"Thor: NRK1\"", 1, nullptr, "dish at 6.25 W"},
        {"tune 12188000 27500 H motor=1 label=\"Astra: Das Erste\"", 1, "E0 31 6B 01",
         "dish at 15.75 E (Astra 19.2E)"},
        {"tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"", 1, nullptr, "dish at 15.75 E"},
        {"tune 11034000 27500 V motor=2 label=\"Hot Bird: Rai 1\"", 1, "E0 31 6B 02",
         "dish at 8.94 E (Hot Bird 13E)"},
        {"tune 11426000 27500 H motor=3 label=\"Astra 2: BBC One\"", 1, "E0 31 6B 03",
         "dish at 25.56 E (Astra 28.2E)"},
        // After the host's goto by name, by number, by drive steps and by angle.
        {"tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"", 2, "E0 31 6B 01",
         "dish at 15.75 E (Astra 19.2E)"},
        {"tune 12109000 27500 H motor=1 label=\"Astra: Sat.1\"", 1, "E0 31 6B 01",
         "dish at 15.75 E (Astra 19.2E)"},
        {"tune 11953000 27500 H motor=1 label=\"Astra: ZDF\"", 3, "E0 31 6B 01",
         "dish at 15.75 E (Astra 19.2E)"},
        {"tune 12188000 27500 H motor=1 label=\"Astra: Das Erste\"", 3, "E0 31 6B 01",
         "dish at 15.75 E (Astra 19.2E)"},
        // The host put the dish where this channel needs it.
        {"tune 11034000 27500 V motor=2 label=\"Hot Bird: Rai 1\"", 2, nullptr,
         "dish at 8.94 E (Hot Bird 13E)"},
        // A new plug-in object, with the dish still on Hot Bird.
        {"tune 12188000 27500 H motor=1 label=\"Astra: Das Erste\"", 4, "E0 31 6B 01",
         "dish turns 8.94 E -> 15.75 E in 3.8 s (on Astra 19.2E)"},
    };
    for (const auto& zap : zaps) {
        const std::string step = StepOf(t, zap.step, zap.occurrence);
        EXPECT_NE(step.find("Tune("), std::string::npos) << step;
        EXPECT_NE(step.find(") -> S_OK"), std::string::npos) << step;
        EXPECT_NE(step.find("value request 1"), std::string::npos) << step;
        if (zap.gotoBytes) {
            EXPECT_NE(step.find(zap.gotoBytes), std::string::npos) << step;
        } else {
            EXPECT_EQ(step.find("E0 31 6B"), std::string::npos) << step;
        }
        EXPECT_NE(step.find(zap.dish), std::string::npos) << step;
        EXPECT_NE(step.find(": delivered"), std::string::npos) << step;
    }
    EXPECT_NE(StepOf(t, "goto \"Hot Bird 13E\"").find("E0 31 6B 02"), std::string::npos);
    EXPECT_NE(StepOf(t, "find \"Astra 28.2E\"").find("-> S_OK  number 3"), std::string::npos);
    EXPECT_NE(StepOf(t, "drive east 20").find("E0 31 68 EC"), std::string::npos);
    EXPECT_NE(StepOf(t, "restart").find("Release -> 0"), std::string::npos);
    EXPECT_NE(t.find("   59  (the host restarts: a new plug-in object from here on)"),
              std::string::npos);
    EXPECT_NE(t.find("simulated time 149.002 s, dish at 15.75 E (Astra 19.2E)"), std::string::npos);
    EXPECT_NE(t.find("The plug-in sent 10 DiSEqC messages where a resending host sends 13"),
              std::string::npos);
    EXPECT_NE(t.find("Mismatches: 0 through the plug-in, 0 from a resending host."),
              std::string::npos);

    // Both files, on disk and at the end of the transcript.
    const std::string positions = data.Read("MotorPosition.ini");
    for (const char* entry : {"[Position]", "0=4", "1=Astra 19.2E,1", "2=Hot Bird 13E,2",
                              "3=Astra 28.2E,3", "4=Thor 0.8W,4"}) {
        EXPECT_NE(positions.find(entry), std::string::npos) << positions;
        EXPECT_NE(t.find(entry, t.find("\nMotorPosition.ini\n")), std::string::npos) << entry;
    }
    EXPECT_NE(t.find("Driver=SatTunerPlugin.dll", t.find("\nPlugins\\plugins.ini\n")),
              std::string::npos);

    // The picture: one mark per bus message of the transcript, a line and a
    // name for each satellite, a label for each zap and a dot where each one
    // needs the dish.
    const std::string picture = data.Read("run.svg");
    EXPECT_EQ(picture.compare(0, 4, "<svg"), 0);
    EXPECT_NE(picture.find("<polyline"), std::string::npos);
    EXPECT_EQ(ExpectReadableBusLane(Picture(picture)),
              Count(t, " bus 69.0 ms") + Count(t, " bus 55.5 ms") + Count(t, " bus 82.5 ms"));
    EXPECT_EQ(ExpectReadableBusLane(Picture(picture)), 24);
    for (const char* satellite :
         {">Astra 19.2E<", ">Hot Bird 13E<", ">Astra 28.2E<", ">Thor 0.8W<"}) {
        EXPECT_EQ(Count(picture, satellite), 1) << satellite;
    }
    EXPECT_EQ(Count(picture, "</title></text>"), 13);
    EXPECT_EQ(Count(picture, "<circle"), 13);
}

TEST(ShippedScenario, FourPortSwitchSendsTheCommittedByteOnlyWhenTheSwitchMayStandElsewhere) {
    support::TestDataFolder data;
    const HostRun run = Play({Shipped("02-four-port-switch.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    // Port in bits 2-3, bit 1 set for horizontal, bit 0 for the high band.
    const struct {
        // The labels make these texts unique: several tunes share frequency, polarisation and
        // index, and StepOf takes the first match only.
        const char* step;
        const char* message;  // nullptr: no switch message
        // What the message has to make the switch select. FB, for example, has the low nibble
        // 1011: port 2, horizontal, high band. In these rows 11612000 is still low band and
        // 11766000 is already high.
        const char* input;
    } zaps[] = {
        {"tune 11494000 22000 H index=0 label=\"19.2E H low\"", "E0 10 38 F2",
         "port 0, horizontal, low band"},
        {"tune 11523000 22000 V index=0 label=\"19.2E V low\"", "E0 10 38 F0",
         "port 0, vertical, low band"},
        {"tune 11523000 22000 V index=0 label=\"19.2E V low again\"", nullptr, nullptr},
        {"tune 12551000 22000 V index=0 label=\"19.2E V high\"", "E0 10 38 F1",
         "port 0, vertical, high band"},
        {"tune 12603000 22000 H index=0 label=\"19.2E H high\"", "E0 10 38 F3",
         "port 0, horizontal, high band"},
        {"tune 10971000 29700 H index=1 label=\"13E H low\"", "E0 10 38 F6",
         "port 1, horizontal, low band"},
        {"tune 11034000 27500 V index=1 label=\"13E V low\"", "E0 10 38 F4",
         "port 1, vertical, low band"},
        {"tune 11766000 27500 V index=1 label=\"13E V high\"", "E0 10 38 F5",
         "port 1, vertical, high band"},
        {"tune 11856000 27500 H index=2 label=\"23.5E H high\"", "E0 10 38 FB",
         "port 2, horizontal, high band"},
        {"tune 11856000 27500 V index=2 label=\"23.5E V high\"", "E0 10 38 F9",
         "port 2, vertical, high band"},
        {"tune 11612000 27500 H index=3 label=\"28.2E H low\"", "E0 10 38 FE",
         "port 3, horizontal, low band"},
        {"tune 12148000 27500 V index=3 label=\"28.2E V high\"", "E0 10 38 FD",
         "port 3, vertical, high band"},
        {"tune 11494000 22000 H index=0 label=\"19.2E H low back\"", "E0 10 38 F2",
         "port 0, horizontal, low band"},
        // Used by the host directly: polarisation and band of the last accepted tune.
        {"setswitch 3 2", "E0 10 38 FA", "port 2, horizontal, low band"},
        // The host turned the switch: the same settings are selected again.
        {"tune 11494000 22000 H index=0 label=\"after setswitch\"", "E0 10 38 F2",
         "port 0, horizontal, low band"},
        {"raw E0 10 38 FD", "E0 10 38 FD", "port 3, vertical, high band"},
        {"tune 11494000 22000 H index=0 label=\"after raw\"", "E0 10 38 F2",
         "port 0, horizontal, low band"},
        {"tune 11494000 22000 H index=0 label=\"unchanged\"", nullptr, nullptr},
    };
    for (const auto& zap : zaps) {
        const std::string step = StepOf(t, zap.step);
        EXPECT_NE(step.find("-> S_OK"), std::string::npos) << step;
        const bool tune = std::string(zap.step).rfind("tune", 0) == 0;
        if (zap.message) {
            if (tune) {
                // One switch message per tune, no repeats. Only tunes are counted this way, as the
                // heading of the raw step contains the same bytes and would be counted as well.
                EXPECT_EQ(Count(step, "E0 10 38"), 1) << step;
            }
            EXPECT_NE(step.find(zap.message), std::string::npos) << step;
            // This is the check that proves something for the raw step, whose heading alone
            // already satisfies the one above: the bytes must have reached the switch and had the
            // expected effect.
            EXPECT_NE(step.find("bus 69.0 ms -> switch selects " + std::string(zap.input)),
                      std::string::npos)
                << step;
        } else {
            EXPECT_EQ(step.find("E0 10 38"), std::string::npos) << step;
            // The value request goes out even when the switch message is saved, so a step without
            // a message is still a tune that reached the driver.
            EXPECT_NE(step.find("value request 1"), std::string::npos) << step;
        }
        if (tune) {
            EXPECT_NE(step.find(": delivered"), std::string::npos) << step;
        }
    }
    // The scenario's 16 tunes would cost 16 * 69 = 1104 ms. The two rows without a message save
    // 138 ms, which leaves 14 * 69 = 966 ms. The setswitch and raw steps are not in either number.
    EXPECT_NE(t.find("The plug-in sent 14 DiSEqC messages where a resending host sends 16: "
                     "966.0 ms of bus time against 1104.0 ms"),
              std::string::npos);
    // Nothing was stored in this scenario, so the file must not be created, not even empty.
    EXPECT_FALSE(data.Exists("MotorPosition.ini"));
    EXPECT_NE(t.find("MotorPosition.ini\n(no such file)"), std::string::npos);
}

// A switch that misses the first message after each change of input: with
// no settings every change is missed, with SwitchRepeats=1 the repeat (E1)
// sets the switch, and PauseMs=50 adds 50 ms of simulated time before each.
TEST(ShippedScenario, CheapSwitchMissesEveryChangeUntilTheSettingsRepeatTheMessage) {
    support::TestDataFolder data;
    const HostRun run = Play({Shipped(kMissesOnPurpose)});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    // The settings file as each pass wrote it, read by the object its restart made.
    EXPECT_NE(StepOf(t, "settings none").find("SatTunerPlugin.ini: no such file to remove"),
              std::string::npos);
    EXPECT_NE(StepOf(t, "settings SwitchRepeats=1")
                  .find("SatTunerPlugin.ini:\n      [DiSEqC]\n      SwitchRepeats=1\n  a plug-in"),
              std::string::npos);
    EXPECT_EQ(data.Read("SatTunerPlugin.ini"), "[DiSEqC]\r\nSwitchRepeats=1\r\nPauseMs=50\r\n");
    EXPECT_EQ(Count(t, "[restart] CreateBDAPlugin "), 3);

    const char* const zaps[] = {
        "tune 11494000 22000 H index=0 label=\"19.2E H low\"",
        "tune 12551000 22000 V index=0 label=\"19.2E V high\"",
        "tune 10971000 29700 H index=1 label=\"13E H low\"",
        "tune 10971000 29700 H index=1 label=\"13E H low again\"",
        "tune 11856000 27500 V index=2 label=\"23.5E V high\"",
        "tune 11612000 27500 H index=3 label=\"28.2E H low\"",
        "tune 11494000 22000 H index=0 label=\"19.2E H low back\"",
    };
    for (const char* zap : zaps) {
        SCOPED_TRACE(zap);
        const bool again = std::string(zap).find("again") != std::string::npos;
        // Pass 1: one message per change, missed; the same zap again sends none.
        const std::string bare = StepOf(t, zap, 1);
        EXPECT_EQ(Count(bare, "E0 10 38"), again ? 0 : 1) << bare;
        EXPECT_EQ(Count(bare, "E1 10 38"), 0) << bare;
        EXPECT_NE(bare.find(": MISMATCH, port, polarisation, band wrong"), std::string::npos);
        // Passes 2 and 3: the message and its repeat; the third pauses before it.
        for (int pass = 2; pass <= 3; ++pass) {
            const std::string step = StepOf(t, zap, pass);
            EXPECT_EQ(Count(step, "E0 10 38"), again ? 0 : 1) << step;
            EXPECT_EQ(Count(step, "E1 10 38"), again ? 0 : 1) << step;
            EXPECT_EQ(Count(step, "pause 50.0 ms: the plug-in waits before its next message"),
                      pass == 3 && !again ? 1 : 0)
                << step;
            EXPECT_NE(step.find(": delivered"), std::string::npos) << step;
        }
    }
    // Each pause is charged to the simulated clock: the repeat goes out
    // 69 ms of bus time and 50 ms after the first message.
    EXPECT_NE(StepOf(t, zaps[0], 3).find("    1.242 s  DiSEqC, 4 bytes: E0 10 38 F2"),
              std::string::npos);
    EXPECT_NE(StepOf(t, zaps[0], 3)
                  .find("    1.311 s  pause 50.0 ms: the plug-in waits before its next message\n"
                        "    1.361 s  DiSEqC, 4 bytes: E1 10 38 F2"),
              std::string::npos);
    EXPECT_NE(t.find("simulated time 2.370 s"), std::string::npos);

    // The cost of each pass in messages, bus time and pauses, through the
    // plug-in and from a resending host, and then of all three (the table's
    // columns: blocks, messages, bus ms, pause ms, turn s | the same without pauses).
    const std::string table = Squeezed(t.substr(t.find("\nZap summary\n")));
    const char* const costs[] = {
        "\n 23 pass: no settings file\n",
        "\n pass 7 zaps 13 6 414.0 0.0 0.0 | 14 7 483.0 0.0\n",
        "\n 34 pass: SwitchRepeats=1\n",
        "\n pass 7 zaps 19 12 828.0 0.0 0.0 | 14 7 483.0 0.0\n",
        "\n 45 pass: SwitchRepeats=1 PauseMs=50\n",
        "\n pass 7 zaps 19 12 828.0 300.0 0.0 | 14 7 483.0 0.0\n",
        "\ntotal 21 zaps 51 30 2070.0 300.0 0.0 | 42 21 1449.0 0.0\n",
        "\nThe plug-in sent 30 DiSEqC messages, 12 of them repeats that the settings asked for, "
        "where a resending host sends 21: 2070.0 ms of bus time and 300.0 ms of pauses against "
        "1449.0 ms",
    };
    size_t at = 0;
    for (const char* cost : costs) {
        const size_t found = table.find(cost, at);
        EXPECT_NE(found, std::string::npos) << cost << table;
        if (found != std::string::npos) at = found;
    }
    // The mismatches: every zap of the first pass through the plug-in; a
    // resending host sends each message once, so in every pass it gets only
    // the zaps whose input the zap before asked for too.
    const size_t mismatches = t.find("Mismatches: ");
    EXPECT_EQ(t.substr(mismatches, t.find("\n*", mismatches) - mismatches),
              "Mismatches: 7 through the plug-in, 16 from a resending host.\n"
              "  pass no settings file (line 23): 7 through the plug-in, 6 from a resending host\n"
              "  pass SwitchRepeats=1 (line 34): 0 through the plug-in, 5 from a resending host\n"
              "  pass SwitchRepeats=1 PauseMs=50 (line 45): 0 through the plug-in, 5 from a "
              "resending host");
    EXPECT_NE(
        table.find("\n 29 10971000 H 13E H low again port 1 H low * port - - - port 1 H low\n"),
        std::string::npos);
}

TEST(ShippedScenario, FaultyEquipmentComesBackAsResultsAndLosesNothing) {
    support::TestDataFolder data;
    const HostRun run = Play({Shipped("03-faulty-equipment.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);

    const struct {
        const char* step;
        int occurrence;
        // The failures differ by call. A store hands the driver's error back, while a tune whose
        // three blocks are all refused still answers S_OK, so its result alone does not show that
        // the equipment was reached.
        const char* result;
        bool sends;  // a block reached the driver
    } faults[] = {
        // Bad host input
        {"positioner 10", 1, "-> E_FAIL", false},
        {"positioner -1", 1, "-> E_FAIL", false},
        {"setswitch 4 0", 1, "-> E_FAIL", false},
        {"raw <null>", 1, "-> E_INVALIDARG", false},
        {"store <null>", 1, "-> E_INVALIDARG", false},
        {"find <null>", 1, "-> E_INVALIDARG", false},
        {"goto \"Nowhere\"", 1, "-> E_FAIL", false},
        {"goto position 42", 1, "-> E_FAIL", false},
        {"tune <null>", 1, "Tune(null) -> E_POINTER", false},
        {"tune 11953000 27500 H motor=1 locator=plain", 1, "-> E_NOINTERFACE", false},
        {"tune 11953000 27500 H motor=1 locator=none", 1, "-> E_NOINTERFACE", false},
        {"tune 11953000 27500 H motor=1 properties=none", 1, "-> E_INVALIDARG", false},
        {"tune 11034000 27500 V index=1 motor=1 without=Motor.Positon label=\"no motor value\"", 1,
         "-> DISP_E_UNKNOWNNAME", true},
        // A failing driver
        {"store \"Hot Bird 13E\"", 1, "-> HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)", true},
        {"tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 1, "-> S_OK", true},
        {"raw E0 31 60", 1, "-> E_FAIL", false},
        // No tuner filter, then a tuner pin without a driver
        {"tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 3, "-> VFW_E_NOT_FOUND",
         false},
        {"raw E0 31 60", 2, "-> VFW_E_NOT_FOUND", false},
        {"tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 4, "-> E_NOINTERFACE",
         false},
        // A bus that fails after the bytes went out
        {"tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"", 2, "-> S_OK", true},
    };
    for (const auto& fault : faults) {
        const std::string step = StepOf(t, fault.step, fault.occurrence);
        EXPECT_NE(step.find(fault.result), std::string::npos) << step;
        // Holds in both directions: bad input must be turned away before the driver sees a block,
        // and the other faults must show that a block was really offered, accepted or not.
        EXPECT_EQ(OfferedBlocks(step) > 0, fault.sends) << step;
    }
    // A missing motor value still let the value request and the switch out.
    EXPECT_NE(StepOf(t, faults[12].step).find("bus 69.0 ms -> switch selects port 1"),
              std::string::npos);
    // The refused blocks reach no equipment; the next request selects again.
    // The refused gotox may have set the dish off, so the tune sends the goto
    // too: value request, switch and goto, all refused.
    const std::string refused = StepOf(t,
                                       "tune 11953000 27500 H index=0 motor=1 label=\"Astra: "
                                       "ZDF\"");
    EXPECT_EQ(Count(refused, "refused: driver Get -> HRESULT_FROM_WIN32(ERROR_GEN_FAILURE)"), 3);
    EXPECT_NE(StepOf(t, "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 2)
                  .find("bus 69.0 ms -> switch selects port 0"),
              std::string::npos);
    // The driver fails the question whether it supports the request, so the plug-in stops there.
    // This is why the row in the table expects an error and no block.
    EXPECT_NE(StepOf(t, "raw E0 31 60").find("driver QuerySupported -> E_FAIL: no block offered"),
              std::string::npos);

    // Nothing lost: after the faults the store holds what was stored before,
    // the plug-in links again, and the new store and zaps work.
    EXPECT_NE(StepOf(t, "list").find("GetPositionCount -> S_OK  count 1"), std::string::npos);
    EXPECT_NE(StepOf(t, "store \"Hot Bird 13E\"", 2).find("-> S_OK"), std::string::npos);
    // The dish has to turn from Hot Bird to Astra, so the tune must have sent a goto, which needs
    // the link to the driver that the earlier steps had taken away.
    EXPECT_NE(StepOf(t, "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 5)
                  .find("dish turns 8.94 E -> 15.75 E"),
              std::string::npos);

    // The switch selection and the goto that went out before the driver
    // failed: the zap back to the channel before sends both again.
    const std::string failed =
        StepOf(t, "tune 11034000 27500 V index=1 motor=2 label=\"Hot Bird: Rai 1\"", 2);
    // Searched as one piece across the line breaks, so that the refusal is tied to this switch
    // message and not to another block of the same step.
    EXPECT_NE(failed.find("bus 69.0 ms -> switch selects port 1, vertical, low band\n"
                          "               then refused: driver Get -> "
                          "HRESULT_FROM_WIN32(ERROR_GEN_FAILURE) after carrying the block out"),
              std::string::npos)
        << failed;
    EXPECT_NE(failed.find("dish turns 15.75 E -> 8.94 E"), std::string::npos) << failed;
    const std::string back =
        StepOf(t, "tune 11953000 27500 H index=0 motor=1 label=\"Astra: ZDF\"", 6);
    EXPECT_NE(back.find("E0 10 38 F3"), std::string::npos) << back;
    EXPECT_NE(back.find("dish turns 8.94 E -> 15.75 E"), std::string::npos) << back;
    EXPECT_NE(back.find("the channel needs Astra 19.2E, port 0 H high: delivered"),
              std::string::npos)
        << back;

    const std::string positions = data.Read("MotorPosition.ini");
    // Two entries after one failed and one successful store of Hot Bird: the failed one used up
    // neither a number nor a slot, so Hot Bird is entry 2 in slot 2.
    EXPECT_NE(positions.find("0=2"), std::string::npos) << positions;
    EXPECT_NE(positions.find("1=Astra 19.2E,1"), std::string::npos) << positions;
    EXPECT_NE(positions.find("2=Hot Bird 13E,2"), std::string::npos) << positions;
}

// The cascade with raw messages from the host, as the card sends them: each
// committed message goes to the switch behind the input selected then, the
// transcript says which LNB the card gets, and a channel tuned while the
// uncommitted switch selects another input is a mismatch of the input.
TEST(HostSim, ACascadeHearsEachMessageThroughTheInputSelectedBeforeIt) {
    support::TestDataFolder data;
    data.Write("cascade.txt",
               "lnb 0/0 \"Astra 19.2E\"\n"
               "lnb 0/2 \"Hot Bird 13E\"\n"
               "lnb 1/1 \"Astra 23.5E\"\n"
               "lnb 2/- \"Thor 0.8W\"\n"
               "defaults low=9750000 high=10600000 switch=3 motor=0\n"
               "raw E0 10 38 F2\n"
               "raw E0 10 39 F1\n"
               "raw E0 10 38 F5\n"
               "raw E0 10 39 F2\n"
               "raw E0 10 38 F9\n"
               "raw E0 10 39 F0\n"
               "raw E0 10 38 F9\n"
               "raw E0 10 39 F1\n"
               "tune 12551000 22000 V index=2 label=\"13E V high\"\n"
               "raw E0 10 39 F0\n"
               "tune 12551000 22000 V index=2 label=\"13E V high again\"\n");
    const HostRun run = Play({"--svg", data.FilePath("run.svg"), data.FilePath("cascade.txt")});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);
    EXPECT_NE(StepOf(t, "lnb 0/2 \"Hot Bird 13E\"")
                  .find("uncommitted input 0, committed port 2: LNB Hot Bird 13E"),
              std::string::npos);
    EXPECT_NE(StepOf(t, "lnb 2/- \"Thor 0.8W\"")
                  .find("uncommitted input 2: LNB Thor 0.8W, with no committed switch between"),
              std::string::npos);
    const struct {
        const char* step;
        int occurrence;
        const char* answer;  // after "bus 69.0 ms -> "
        const char* card;    // after "the card receives: "
    } steps[] = {
        {"raw E0 10 38 F2", 1,
         "no committed switch hears it: the uncommitted switch has no input set yet\n",
         "no switch input set yet"},
        {"raw E0 10 39 F1", 1,
         "uncommitted switch selects input 1, whose committed switch has had no message yet\n",
         "uncommitted input 1, committed port not set"},
        {"raw E0 10 38 F5", 1,
         "committed switch behind input 1 selects port 1, vertical, high band (LNB Astra 23.5E)",
         "uncommitted input 1, committed port 1 (LNB Astra 23.5E), vertical, high band"},
        {"raw E0 10 39 F2", 1,
         "uncommitted switch selects input 2, which leads straight to an LNB (LNB Thor 0.8W)",
         "uncommitted input 2 (LNB Thor 0.8W)"},
        {"raw E0 10 38 F9", 1,
         "no committed switch hears it: uncommitted input 2 leads straight to an LNB\n",
         "uncommitted input 2 (LNB Thor 0.8W)"},
        {"raw E0 10 38 F9", 2,
         "committed switch behind input 0 selects port 2, vertical, high band (LNB Hot Bird 13E)",
         "uncommitted input 0, committed port 2 (LNB Hot Bird 13E), vertical, high band"},
        // Input 1's committed switch heard nothing while input 0 was selected.
        {"raw E0 10 39 F1", 2,
         "uncommitted switch selects input 1, whose committed switch stands at port 1, "
         "vertical, high band (LNB Astra 23.5E)",
         "uncommitted input 1, committed port 1 (LNB Astra 23.5E), vertical, high band"},
        // The plug-in's committed message goes to the switch behind input 1.
        {"tune 12551000 22000 V index=2 label=\"13E V high\"", 1,
         "committed switch behind input 1 selects port 2, vertical, high band\n",
         "uncommitted input 1, committed port 2, vertical, high band"},
        {"tune 12551000 22000 V index=2 label=\"13E V high again\"", 1,
         "committed switch behind input 0 selects port 2, vertical, high band (LNB Hot Bird 13E)",
         "uncommitted input 0, committed port 2 (LNB Hot Bird 13E), vertical, high band"},
    };
    for (const auto& step : steps) {
        const std::string text = StepOf(t, step.step, step.occurrence);
        EXPECT_NE(text.find(std::string("bus 69.0 ms -> ") + step.answer), std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string("the card receives: ") + step.card + "\n"),
                  std::string::npos)
            << text;
    }
    EXPECT_NE(StepOf(t, "tune 12551000 22000 V index=2 label=\"13E V high\"")
                  .find("the channel needs input 0, port 2 V high: MISMATCH, input wrong"),
              std::string::npos);
    EXPECT_NE(t.find("* line 14 through the plug-in: input wrong; the channel needs input 0, "
                     "port 2 V high, the card gets input 1, port 2 V high"),
              std::string::npos)
        << t;
    EXPECT_NE(t.find("Mismatches: 1 through the plug-in, 1 from a resending host."),
              std::string::npos);

    // The picture: a row per path named by its LNB, the card's wrong row,
    // and the two kinds of switch message apart on the bus lane.
    const Picture picture(data.Read("run.svg"));
    EXPECT_EQ(picture.rows,
              (std::vector<std::string>{"input 0, port 0", "input 0, port 2", "input 1, port 1",
                                        "input 1, port 2", "input 2"}));
    std::vector<std::string> names;
    for (const SvgElement* axis : picture.Of("axis")) names.push_back(axis->text);
    for (const char* row :
         {"input 0, port 0, LNB Astra 19.2E", "input 0, port 2, LNB Hot Bird 13E",
          "input 1, port 1, LNB Astra 23.5E", "input 1, port 2", "input 2, LNB Thor 0.8W"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), row), names.end()) << row;
    }
    ASSERT_EQ(picture.Of("cross").size(), 1u);
    EXPECT_EQ(picture.Of("cross")[0]->Zap(), 0);
    EXPECT_EQ(picture.Of("got").size(), 1u);
    int uncommitted = 0;
    int committed = 0;
    for (const SvgElement* mark : picture.Of("bus-mark")) {
        const bool kind = mark->Get("class").find(" uncommitted") != std::string::npos;
        EXPECT_EQ(kind, mark->title.compare(0, 8, "E0 10 39") == 0) << mark->title;
        EXPECT_EQ(mark->Get("fill"), kind ? "#00a3c4" : "#2b6cb0") << mark->title;
        ++(kind ? uncommitted : committed);
    }
    EXPECT_EQ(uncommitted, 5);
    EXPECT_EQ(committed, 6);
    std::vector<std::string> legend;
    for (const SvgElement* item : picture.Of("legend")) legend.push_back(item->text);
    EXPECT_EQ(legend[0], "committed switch message");
    EXPECT_EQ(legend[1], "uncommitted switch message");
}

// The zaps of a shipped scenario, as it names them.
std::vector<hostsim::Step> TunesOf(const std::string& name, int* passes = nullptr) {
    hostsim::Scenario scenario;
    hostsim::ScenarioError error;
    EXPECT_TRUE(hostsim::LoadScenario(Shipped(name), scenario, error)) << error.Text();
    std::vector<hostsim::Step> tunes;
    if (passes) *passes = 0;
    for (const hostsim::Step& step : scenario.steps) {
        if (step.op == hostsim::Op::Tune) tunes.push_back(step);
        if (step.op == hostsim::Op::Pass && passes) ++*passes;
    }
    return tunes;
}

// The cascade of eight LNBs, played twice. With the switches' Order as the
// cable is, every channel gets its LNB: the uncommitted message first, and
// only where the uncommitted input changes or the switches may stand
// elsewhere. With the Order wrong, each change of uncommitted input finds
// the committed switch behind the new input where it was left. A resending
// host sends both messages on every zap, in the settings' order.
TEST(ShippedScenario, CascadeSendsTheNearerSwitchFirstAndOnlyWhatMayHaveChanged) {
    support::TestDataFolder data;
    const HostRun run = Play({"--svg", data.FilePath("run.svg"), Shipped(kCascade)});
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err << t;
    EXPECT_NE(t.find(kBalanced), std::string::npos);
    EXPECT_EQ(data.Read("SatTunerPlugin.ini"),
              "[DiSEqC]\r\n[Switch]\r\nUncommitted=1\r\nCommitted=1\r\nOrder=CommittedFirst\r\n");

    // The resending host: in the right order every channel gets its LNB; in
    // the wrong one six zaps fall short, each a change of uncommitted input.
    EXPECT_EQ(Count(Squeezed(t), " | 36 24 1656.0 0.0\n"), 2) << t;
    const std::string rightPass = LineOf(t, "  pass Order=UncommittedFirst (line ");
    const std::string wrongPass = LineOf(t, "  pass Order=CommittedFirst (wrong) (line ");
    EXPECT_NE(rightPass.find("through the plug-in, 0 from a resending host"), std::string::npos)
        << rightPass;
    EXPECT_NE(wrongPass.find("through the plug-in, 6 from a resending host"), std::string::npos)
        << wrongPass;
    // The second pass's zaps to input 1, 2, 3, 2 and 0, and the zap back
    // after the refusal: the committed switch there stood elsewhere.
    const std::vector<hostsim::Step> tunes = TunesOf(kCascade);
    ASSERT_EQ(tunes.size(), 24u);
    std::vector<int> wrongLines;
    for (const size_t zap : {3, 4, 5, 7, 8, 11}) wrongLines.push_back(tunes[12 + zap].line);
    EXPECT_EQ(Count(t, " from a resending host: "), 6);
    for (const int line : wrongLines) {
        EXPECT_NE(t.find(sim::Format("* line %d from a resending host: port", line)),
                  std::string::npos)
            << line;
    }
    EXPECT_NE(t.find(sim::Format("* line %d from a resending host: port, polarisation, band "
                                 "wrong; the channel needs input 2, port 1 V high, the card gets "
                                 "input 2, port 0 H low",
                                 wrongLines[1])),
              std::string::npos);

    // The picture: a row per path named by its LNB, each zap's ring on the
    // row of the path its index names.
    const Picture picture(data.Read("run.svg"));
    const char* const paths[] = {
        "input 0, port 0, LNB Astra 19.2E", "input 0, port 2, LNB Hot Bird 13E",
        "input 1, port 1, LNB Astra 23.5E", "input 1, port 3, LNB Astra 28.2E",
        "input 2, port 0, LNB Thor 0.8W",   "input 2, port 1, LNB Eutelsat 7E",
        "input 3, port 2, LNB Eutelsat 9E", "input 3, port 3, LNB Hispasat 30W"};
    std::map<std::string, double> rowY;
    for (const SvgElement* axis : picture.Of("axis")) rowY[axis->text] = axis->Number("y") - 4;
    for (const char* path : paths) EXPECT_EQ(rowY.count(path), 1u) << path;
    for (size_t i = 0; i < tunes.size(); ++i) {
        const long index = static_cast<long>(tunes[i].tune.lnbIndex);
        const std::string row = sim::Format("input %ld, port %ld, LNB ", index / 4, index % 4);
        const auto need = picture.Of("need", static_cast<int>(i));
        ASSERT_EQ(need.size(), 1u) << tunes[i].text;
        const auto named = rowY.lower_bound(row);
        ASSERT_TRUE(named != rowY.end() && named->first.compare(0, row.size(), row) == 0) << row;
        EXPECT_DOUBLE_EQ(need[0]->Number("cy"), named->second) << tunes[i].text;
    }

    // Through the plug-in, with the Order right: no mismatch, and each zap's
    // messages, nearer switch first.
    EXPECT_EQ(NumberAfter(rightPass, "): "), 0) << rightPass;
    const struct {
        const char* step;
        const char* messages;
    } right[] = {
        // The first channel of a new object: both.
        {"tune 11494000 22000 H index=0 label=\"19.2E H low\"", "E0 10 39 F0|E0 10 38 F2|"},
        // Polarisation only, then the committed port only: the committed message.
        {"tune 11523000 22000 V index=0 label=\"19.2E V low\"", "E0 10 38 F0|"},
        {"tune 12551000 22000 V index=2 label=\"13E V high\"", "E0 10 38 F9|"},
        {"tune 11856000 27500 V index=5 label=\"23.5E V high\"", "E0 10 39 F1|E0 10 38 F5|"},
        // Another input, the same committed port, polarisation and band: both.
        {"tune 11856000 27500 V index=9 label=\"7E V high\"", "E0 10 39 F2|E0 10 38 F5|"},
        {"tune 12523000 27500 H index=14 label=\"9E H high\"", "E0 10 39 F3|E0 10 38 FB|"},
        {"tune 12603000 27500 H index=15 label=\"30W H high\"", "E0 10 38 FF|"},
        {"tune 11013000 27500 H index=8 label=\"0.8W H low\"", "E0 10 39 F2|E0 10 38 F2|"},
        {"tune 11494000 22000 H index=0 label=\"19.2E H low back\"", "E0 10 39 F0|E0 10 38 F2|"},
        // After the restart, and after the selection the driver had and refused.
        {"tune 11494000 22000 H index=0 label=\"19.2E H low again\"", "E0 10 39 F0|E0 10 38 F2|"},
        // The refused first message ends the sequence: the next zap sends both.
        {"tune 11612000 27500 V index=7 label=\"28.2E V low\"", "E0 10 39 F1|"},
        {"tune 11494000 22000 H index=0 label=\"19.2E H low after\"", "E0 10 39 F0|E0 10 38 F2|"},
    };
    for (const auto& zap : right) {
        const std::string step = StepOf(t, zap.step);
        EXPECT_EQ(MessagesOf(step), zap.messages) << step;
    }
    EXPECT_NE(StepOf(t, right[4].step)
                  .find("the card receives: uncommitted input 2, committed port 1 (LNB Eutelsat "
                        "7E), vertical, high band\n"),
              std::string::npos);
    // 21 messages where the resending host sends 24.
    EXPECT_NE(Squeezed(t).find("\n pass 12 zaps 33 21 1449.0 0.0 0.0 | 36 24 1656.0 0.0\n"),
              std::string::npos)
        << t;

    // With the Order wrong: the committed message first, and four of the
    // resending host's six zaps fall short through the plug-in too (the
    // other two are the refused zap's: the plug-in's sequence ended at the
    // refusal, and left the farther switch as it was).
    EXPECT_EQ(MessagesOf(StepOf(t, right[0].step, 2)), "E0 10 38 F2|E0 10 39 F0|");
    EXPECT_EQ(NumberAfter(wrongPass, "): "), 4) << wrongPass;
    for (const int line : {wrongLines[1], wrongLines[2], wrongLines[3], wrongLines[4]}) {
        EXPECT_NE(t.find(sim::Format("* line %d through the plug-in: port", line)),
                  std::string::npos)
            << line;
    }
    int uncommitted = 0;
    for (const SvgElement* mark : picture.Of("bus-mark")) {
        if (mark->Get("class").find(" uncommitted") != std::string::npos) ++uncommitted;
    }
    EXPECT_EQ(uncommitted, Count(t, "DiSEqC, 4 bytes: E0 10 39"));
}

TEST(ShippedScenario, KeepStartsFromTheFilesTheLastRunLeft) {
    // One folder for all three runs, since the point is what one run finds of the files of
    // another.
    support::TestDataFolder data;
    ASSERT_EQ(Play({Shipped("03-faulty-equipment.txt")}).exitCode, hostsim::kExitOk);
    data.Write("keep.txt", "list\n");
    // The first run leaves two stored positions, and with the option the list shows both.
    const HostRun kept = Play({"--keep", data.FilePath("keep.txt")});
    EXPECT_NE(kept.out.find("GetPositionCount -> S_OK  count 2"), std::string::npos) << kept.out;
    // The same scenario in the same folder without the option finds 0, so a run starts clean
    // unless told otherwise. It comes last because the run before it needs the stored files.
    const HostRun clean = Play({data.FilePath("keep.txt")});
    EXPECT_NE(clean.out.find("GetPositionCount -> S_OK  count 0"), std::string::npos) << clean.out;
}

// ---------------------------------------------------------------------------
// The picture, read back
// ---------------------------------------------------------------------------

// "V high": the polarisation and band the picture shows for a channel.
std::string PolarBand(const hostsim::Step& tune) {
    return std::string(hostsim::PolarisationName(tune.tune.polarisation)) +
           (hostsim::NeedsHighBand(tune.tune) ? " high" : " low");
}

// What every shipped scenario's picture must show: each zap with its mark
// and label, each mismatch's cross inside the plot, the dish-angle panel
// only where something turns the dish, each pass's band.
void ExpectPictureOfRun(const std::string& name, const std::string& svg,
                        const std::string& transcript) {
    SCOPED_TRACE(name);
    int passes = 0;
    const std::vector<hostsim::Step> tunes = TunesOf(name, &passes);
    const Picture picture(svg);
    ASSERT_GT(picture.plot.width, 0);
    const bool motor = name.find("01-") == 0 || name.find("03-") == 0 || name.find("05-") == 0;
    EXPECT_EQ(picture.anglePanel, motor);
    EXPECT_EQ(picture.Of("zero-line").empty(), !motor);
    EXPECT_EQ(svg.find("Dish angle") == std::string::npos, !motor);
    for (size_t i = 0; i < tunes.size(); ++i) {
        const int zap = static_cast<int>(i);
        SCOPED_TRACE(tunes[i].text);
        EXPECT_EQ(picture.Of("zap-line", zap).size(), 1u);
        const auto labels = picture.Of("zap-label", zap);
        ASSERT_EQ(labels.size(), 1u);
        if (!tunes[i].name.empty()) {
            EXPECT_EQ(labels[0]->text.find(tunes[i].name), 0u);
        }
        const bool input = !tunes[i].nullName && tunes[i].tune.switchType == 3;
        if (!picture.inputPanel || !input) continue;
        EXPECT_EQ(picture.Of("need", zap).size(), 1u);
        const auto polarBand = picture.Of("input-label", zap);
        ASSERT_EQ(polarBand.size(), 1u);
        EXPECT_EQ(polarBand[0]->text, PolarBand(tunes[i]));
    }
    // A cross for each mismatch, inside the plot; a dot where the card got it.
    std::vector<int> crossed;
    for (const SvgElement* cross : picture.Of("cross")) {
        EXPECT_TRUE(CrossInside(*cross, picture.plot)) << "cross of zap " << cross->Zap();
        if (std::find(crossed.begin(), crossed.end(), cross->Zap()) == crossed.end()) {
            crossed.push_back(cross->Zap());
        }
    }
    EXPECT_EQ(static_cast<int>(crossed.size()), NumberAfter(transcript, "Mismatches: "));
    // A square for each zap without signal, where the host waited for lock.
    EXPECT_EQ(static_cast<int>(picture.Of("no-signal").size()),
              std::max(NumberAfter(transcript, "Zaps with no signal: "), 0));
    const auto bands = picture.Of("band");
    ASSERT_EQ(static_cast<int>(bands.size()), passes);
    for (const SvgElement* band : bands) {
        bool named = false;
        for (const SvgElement* label : picture.Of("band-label")) {
            if (label->Pass() == band->Pass() && label->text.find("pass ") == 0) named = true;
        }
        EXPECT_TRUE(named) << "band " << band->Pass();
    }
    ExpectReadableBusLane(picture);
}

TEST(PictureOfTheRun, EveryShippedScenarioShowsEachZapMismatchAndPass) {
    for (const std::string& name : ShippedScenarios()) {
        support::TestDataFolder data;
        const HostRun run = Play({"--svg", data.FilePath("run.svg"), Shipped(name)});
        ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
        ExpectPictureOfRun(name, data.Read("run.svg"), run.out);
    }
}

// The fixed dish: a row per port named by its LNB, every zap on the row it
// needs with the card's dot beside it, a bus lane of separate marks, and a
// transcript that names the switch only.
TEST(PictureOfTheRun, FourPortSwitchShowsEachZapsInputAndThatItArrived) {
    support::TestDataFolder data;
    const HostRun run =
        Play({"--svg", data.FilePath("run.svg"), Shipped("02-four-port-switch.txt")});
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
    const Picture picture(data.Read("run.svg"));
    EXPECT_TRUE(picture.inputPanel);
    EXPECT_EQ(picture.rows, (std::vector<std::string>{"port 0", "port 1", "port 2", "port 3"}));
    std::vector<std::string> names;
    for (const SvgElement* axis : picture.Of("axis")) names.push_back(axis->text);
    for (const char* row : {"port 0, LNB Astra 19.2E", "port 1, LNB Hot Bird 13E",
                            "port 2, LNB Astra 23.5E", "port 3, LNB Astra 28.2E"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), row), names.end()) << row;
    }
    const std::vector<hostsim::Step> tunes = TunesOf("02-four-port-switch.txt");
    for (size_t i = 0; i < tunes.size(); ++i) {
        const int zap = static_cast<int>(i);
        const auto need = picture.Of("need", zap);
        const auto got = picture.Of("got", zap);
        ASSERT_EQ(need.size(), 1u);
        ASSERT_EQ(got.size(), 1u) << tunes[i].text;
        // On the row of its port, the card's dot beside the ring.
        const double rowY = need[0]->Number("cy");
        const int port = static_cast<int>(tunes[i].tune.lnbIndex);
        for (const SvgElement* other : picture.Of("need")) {
            const int otherPort =
                static_cast<int>(tunes[static_cast<size_t>(other->Zap())].tune.lnbIndex);
            EXPECT_EQ(other->Number("cy") == rowY, otherPort == port);
        }
        EXPECT_EQ(got[0]->Number("cy"), rowY);
        EXPECT_GT(got[0]->Number("cx"), need[0]->Number("cx"));
    }
    EXPECT_TRUE(picture.Of("cross").empty());
    // 16 messages (14 zaps', the host's setswitch and raw), each a mark of
    // its own: no bar of them.
    EXPECT_EQ(ExpectReadableBusLane(picture), 16);
    EXPECT_EQ(picture.Of("bus-mark").size(), 16u);
    EXPECT_TRUE(picture.Of("bus-count").empty());
    double drawn = 0;
    for (const SvgElement* mark : picture.Of("bus-mark")) drawn += mark->Number("width");
    EXPECT_LT(drawn, picture.lane.width / 2);

    const std::string& t = run.out;
    EXPECT_NE(StepOf(t, "tune 11494000 22000 H index=0 label=\"19.2E H low\"")
                  .find("the card receives: switch port 0 (LNB Astra 19.2E), horizontal, "
                        "low band\n"),
              std::string::npos);
    EXPECT_NE(StepOf(t, "tune 12148000 27500 V index=3 label=\"28.2E V high\"")
                  .find("the card receives: switch port 3 (LNB Astra 28.2E), vertical, "
                        "high band\n"),
              std::string::npos);
    EXPECT_EQ(t.find("dish at"), std::string::npos);
    EXPECT_EQ(t.find("angle"), std::string::npos);
    const size_t clock = t.find("simulated time ");
    ASSERT_NE(clock, std::string::npos);
    const std::string line = t.substr(clock, t.find('\n', clock) - clock);
    EXPECT_EQ(line.find("dish"), std::string::npos) << line;
    EXPECT_EQ(line.back(), 's') << line;
}

// The cheap switch: three passes as bands, the first with its seven crosses
// (one of them at the first instant), the other two with their repeats.
TEST(PictureOfTheRun, CheapSwitchShowsThreePassesTheFirstsMismatchesAndTheRepeats) {
    support::TestDataFolder data;
    const HostRun run =
        Play({"--svg", data.FilePath("run.svg"), Shipped("04-cheap-switch-repeats.txt")});
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
    const Picture picture(data.Read("run.svg"));
    const auto bands = picture.Of("band");
    ASSERT_EQ(bands.size(), 3u);
    auto bandOf = [&](double x) {
        for (size_t b = 0; b < bands.size(); ++b) {
            const double left = bands[b]->Number("x");
            if (x >= left && x < left + bands[b]->Number("width")) return static_cast<int>(b);
        }
        return -1;
    };
    const auto crosses = picture.Of("cross");
    EXPECT_EQ(crosses.size(), 7u);
    for (const SvgElement* cross : crosses) {
        EXPECT_EQ(bandOf(cross->Number("data-x")), 0);
        EXPECT_TRUE(CrossInside(*cross, picture.plot));
    }
    ASSERT_FALSE(crosses.empty());
    EXPECT_EQ(crosses[0]->Zap(), 0);  // the zap at 0 s
    std::vector<int> repeats(3, 0);
    std::vector<int> firsts(3, 0);
    for (const SvgElement* mark : picture.Of("bus-mark")) {
        const int band = bandOf(mark->Number("x"));
        ASSERT_GE(band, 0);
        ++(mark->Repeat() ? repeats : firsts)[static_cast<size_t>(band)];
    }
    EXPECT_EQ(repeats, (std::vector<int>{0, 6, 6}));
    EXPECT_EQ(firsts, (std::vector<int>{6, 6, 6}));
    std::vector<std::string> labels;
    for (const SvgElement* label : picture.Of("band-label")) labels.push_back(label->text);
    EXPECT_EQ(labels,
              (std::vector<std::string>{
                  "pass no settings file", "7 mismatches, 6 messages", "pass SwitchRepeats=1",
                  "0 mismatches, 12 messages (6 repeats)", "pass SwitchRepeats=1 PauseMs=50",
                  "0 mismatches, 12 messages (6 repeats)"}));
    EXPECT_FALSE(picture.anglePanel);
}

// 300 zaps across four ports: every zap keeps its marks, and no two of the
// layout's texts meet; the labels that find no room thin out.
TEST(PictureOfTheRun, ThreeHundredZapsKeepTheirMarksWithoutOverlappingText) {
    std::string text =
        "lnb 0 \"Astra 19.2E\"\nlnb 1 \"Hot Bird 13E\"\nlnb 2 \"Astra 23.5E\"\n"
        "lnb 3 \"Astra 28.2E\"\ndefaults low=9750000 high=10600000 switch=3 motor=0\n";
    const char* const polarisations[] = {"H", "V"};
    for (int zap = 0; zap < 300; ++zap) {
        if (zap % 100 == 0) text += sim::Format("pass \"round %d\"\n", zap / 100 + 1);
        const long frequency = zap % 3 == 0 ? 11494000 : 12551000 + (zap % 7) * 1000;
        text += sim::Format("tune %ld 27500 %s index=%d label=\"channel %d\"\n", frequency,
                            polarisations[(zap / 2) % 2], (zap / 3) % 4, zap);
    }
    support::TestDataFolder data;
    data.Write("long.txt", text);
    const HostRun run = Play({"--svg", data.FilePath("run.svg"), data.FilePath("long.txt")});
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
    const std::string svg = data.Read("run.svg");
    const Picture picture(svg);
    EXPECT_EQ(picture.Of("zap-line").size(), 300u);
    EXPECT_EQ(picture.Of("need").size(), 300u);
    EXPECT_EQ(picture.Of("got").size(), 300u);
    EXPECT_EQ(picture.Of("band").size(), 3u);
    ExpectReadableBusLane(picture);
    // Every text as the layout places it, none over another.
    std::vector<hostsim::Box> boxes;
    for (const SvgElement& element : picture.elements) {
        if (element.tag != "text") continue;
        const std::string anchor =
            element.Get("text-anchor").empty() ? "start" : element.Get("text-anchor");
        const double size = element.Get("font-size").empty() ? 11 : element.Number("font-size");
        boxes.push_back(hostsim::TextBoxAt(element.Number("x"), element.Number("y"), element.text,
                                           anchor, size));
    }
    int overlaps = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            if (hostsim::Overlap(boxes[i], boxes[j])) ++overlaps;
        }
    }
    EXPECT_EQ(overlaps, 0);
    EXPECT_GT(boxes.size(), 100u);
    ExpectLegibleLabels(svg);
}

TEST(PictureOfTheRun, TheLayoutThinsLabelsOutRatherThanLetThemMeet) {
    hostsim::TimelineInput input;
    input.motor = false;
    input.lnbs = {{0, "Astra 19.2E"}, {1, "Hot Bird 13E"}};
    for (int zap = 0; zap < 300; ++zap) {
        hostsim::ZapMark mark;
        mark.time = zap * 0.07;
        mark.endTime = mark.time + (zap % 2 ? 0.07 : 0);
        mark.label = "a channel with a long name " + std::to_string(zap);
        mark.checked = true;
        mark.needInput = mark.gotInput = zap % 5 ? "port 0" : "port 1";
        mark.polarBand = zap % 3 ? "V high" : "H low";
        input.zaps.push_back(mark);
        input.messages.push_back({mark.time, 0.069, {0xE0, 0x10, 0x38, 0xF0}});
    }
    input.endTime = 300 * 0.07;
    const hostsim::TimelineLayout layout = hostsim::LayOutTimeline(input);
    std::vector<const hostsim::Shape*> texts;
    int lines = 0;
    for (const hostsim::Shape& shape : layout.shapes) {
        if (shape.kind == hostsim::Shape::Kind::Text) texts.push_back(&shape);
        if (shape.role == hostsim::Role::ZapLine) ++lines;
    }
    EXPECT_EQ(lines, 300);
    EXPECT_GT(layout.thinnedLabels, 0);
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_TRUE(hostsim::Inside(texts[i]->box, {0, 0, layout.width, layout.height}))
            << texts[i]->text;
        for (size_t j = i + 1; j < texts.size(); ++j) {
            EXPECT_FALSE(hostsim::Overlap(texts[i]->box, texts[j]->box))
                << "'" << texts[i]->text << "' and '" << texts[j]->text << "'";
        }
    }
}

// The host's wait for each picture, drawn: in the first pass every change of
// satellite ends its lock wait without signal, with a square where the wait
// ended, and the pass's label counts them; in the second each zap's line
// runs from the zap to its picture.
TEST(PictureOfTheRun, LockWaitsShowEachZapsTimeToPictureAndTheZapsWithoutSignal) {
    const HostRun& run = MotorWaits().run;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
    EXPECT_NE(run.out.find("Zaps with no signal: 6 through the plug-in"), std::string::npos);
    const Picture picture(MotorWaits().svg);
    const auto waits = picture.Of("lock-wait");
    const auto squares = picture.Of("no-signal");
    ASSERT_EQ(waits.size(), 12u);
    ASSERT_EQ(squares.size(), 6u);
    for (size_t i = 0; i < waits.size(); ++i) {
        const SvgElement& wait = *waits[i];
        const int zap = static_cast<int>(i);
        EXPECT_EQ(wait.Zap(), zap);
        const bool signal = zap >= 6;  // the second pass
        // From the zap's line, level, to the picture or the end of the lock wait.
        const auto line = picture.Of("zap-line", zap);
        ASSERT_EQ(line.size(), 1u);
        EXPECT_EQ(wait.Number("x1"), line[0]->Number("x1"));
        EXPECT_GT(wait.Number("x2"), wait.Number("x1"));
        EXPECT_EQ(wait.Number("y1"), wait.Number("y2"));
        EXPECT_EQ(wait.Get("stroke"), signal ? "#38a169" : "#dd6b20") << zap;
        EXPECT_EQ(wait.Get("stroke-dasharray").empty(), signal) << zap;
        EXPECT_NE(wait.title.find(signal ? ": picture " : ": no signal within"), std::string::npos)
            << wait.title;
        // Its satellite's line: where the zap's dish dot sits.
        const auto dot = picture.Of("dish-mark", zap);
        ASSERT_EQ(dot.size(), 1u);
        EXPECT_EQ(wait.Number("y1"), dot[0]->Number("cy"));
        if (signal) continue;
        const SvgElement& square = *squares[i];
        EXPECT_EQ(square.Zap(), zap);
        EXPECT_DOUBLE_EQ(square.Number("x") + 4, wait.Number("x2"));
        EXPECT_DOUBLE_EQ(square.Number("y") + 4, wait.Number("y1"));
    }
    std::vector<std::string> labels;
    std::vector<std::string> fills;
    for (const SvgElement* label : picture.Of("band-label")) {
        labels.push_back(label->text);
        fills.push_back(label->Get("fill"));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{
                          "pass DegreesPerSecond misspelled",
                          "0 mismatches, 6 without signal, 6 messages",
                          "pass with DegreesPerSecond",
                          "0 mismatches, 0 without signal, 6 messages",
                      }));
    ASSERT_EQ(fills.size(), 4u);
    EXPECT_EQ(fills[1], "#e53e3e");
    EXPECT_EQ(fills[3], "#4a5568");
    std::vector<std::string> legend;
    for (const SvgElement* item : picture.Of("legend")) legend.push_back(item->text);
    for (const char* item :
         {"time to picture (line)", "no signal when the host's lock wait ended (square)"}) {
        EXPECT_NE(std::find(legend.begin(), legend.end(), item), legend.end()) << item;
    }
}

// On a fixed dish the wait for the picture runs along the zap's input row.
TEST(TimelineSvg, AWaitForThePictureRunsAlongTheInputRowWithoutADish) {
    hostsim::TimelineInput input;
    input.motor = false;
    input.lnbs = {{0, "Astra 19.2E"}, {1, "Hot Bird 13E"}};
    for (int zap = 0; zap < 2; ++zap) {
        hostsim::ZapMark mark;
        mark.time = zap;
        mark.endTime = zap + 0.1;
        mark.label = zap ? "no picture" : "picture";
        mark.checked = true;
        mark.needInput = mark.gotInput = zap ? "port 1" : "port 0";
        mark.pictureChecked = true;
        mark.pictureSeconds = zap ? -1 : 0.1;
        mark.lockWaitEnd = zap + 0.6;
        input.zaps.push_back(mark);
    }
    input.endTime = 2;
    const Picture picture(hostsim::TimelineSvg(input));
    const auto waits = picture.Of("lock-wait");
    ASSERT_EQ(waits.size(), 2u);
    for (int zap = 0; zap < 2; ++zap) {
        const auto ring = picture.Of("need", zap);
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_EQ(waits[static_cast<size_t>(zap)]->Number("y1"), ring[0]->Number("cy"));
    }
    ASSERT_EQ(picture.Of("no-signal").size(), 1u);
    EXPECT_EQ(picture.Of("no-signal")[0]->Zap(), 1);
    // Half of the second zap's slot: its lock wait ended 0.6 s after it.
    EXPECT_GT(waits[1]->Number("x2") - waits[1]->Number("x1"),
              2 * (waits[0]->Number("x2") - waits[0]->Number("x1")));
}

// The example pictures beside the guide are what ./run demo draws today.
TEST(PictureOfTheRun, TheExamplePicturesInDocsAreUpToDate) {
    const struct {
        const char* scenario;
        const char* example;
    } examples[] = {
        {"02-four-port-switch.txt", "picture-fixed-dish.svg"},
        {"01-motorised-dish.txt", "picture-motor.svg"},
    };
    for (const auto& example : examples) {
        SCOPED_TRACE(example.example);
        support::TestDataFolder data;
        const HostRun run = Play({"--svg", data.FilePath("run.svg"), Shipped(example.scenario)});
        ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.err;
        std::ifstream shipped(std::string(SATTUNER_DOCS_FOLDER) + "/" + example.example,
                              std::ios::binary);
        ASSERT_TRUE(shipped) << "make it with ./run demo host/scenarios/" << example.scenario
                             << " --svg docs/" << example.example;
        std::ostringstream bytes;
        bytes << shipped.rdbuf();
        EXPECT_TRUE(bytes.str() == data.Read("run.svg"))
            << "out of date: ./run demo host/scenarios/" << example.scenario << " --svg docs/"
            << example.example;
    }
}

}  // namespace
