// The host simulator's lock wait: after each tune the host waits that long
// for a picture, the simulated clock counts the plug-in's wait for the dish,
// and the zap summary gives each zap's time to picture and the zaps with no
// signal, through the plug-in and from a host that resends everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "HostSimProgram.h"
#include "PluginHost.h"
#include "Scenario.h"
#include "TestDataFolder.h"
#include "UsalsAngle.h"

namespace {

struct HostRun {
    int exitCode = -1;
    std::string out;
};

HostRun Play(const std::string& scenario, const std::string& svg = std::string()) {
    std::ostringstream out;
    std::ostringstream err;
    HostRun run;
    std::vector<std::string> arguments = {scenario};
    if (!svg.empty()) arguments = {"--svg", svg, scenario};
    run.exitCode = hostsim::RunHostSim(arguments, out, err);
    run.out = out.str() + err.str();
    return run;
}

HostRun PlayText(const std::string& text) {
    support::TestDataFolder data;
    data.Write("s.txt", text);
    return Play(data.FilePath("s.txt"));
}

// One row of the time-to-picture table.
struct PictureRow {
    int line = 0;
    double waitSeconds = 0;
    double plugin = -1;  // -1: no signal
    double resending = -1;
};

double PictureValue(const std::string& text) {
    return text.find("no signal") != std::string::npos ? -1 : atof(text.c_str());
}

// The table's zap rows, in order.
std::vector<PictureRow> PictureRows(const std::string& transcript) {
    std::vector<PictureRow> rows;
    const size_t table = transcript.find("\nTime to picture:");
    if (table == std::string::npos) return rows;
    std::istringstream lines(transcript.substr(table));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Zaps with no signal", 0) == 0) break;
        const int number = atoi(line.c_str());
        if (number <= 0 || line.find(" pass: ") != std::string::npos ||
            line.find("(the host restarts") != std::string::npos) {
            continue;
        }
        const size_t bar = line.find('|');
        if (bar == std::string::npos || bar < 46) continue;
        PictureRow row;
        row.line = number;
        // line, channel (29 characters), then wait and the plug-in's picture.
        const std::string plugin = line.substr(38, bar - 38);
        row.waitSeconds = atof(plugin.c_str());
        row.plugin = PictureValue(plugin.substr(9));
        row.resending = PictureValue(line.substr(bar + 1));
        rows.push_back(row);
    }
    return rows;
}

TEST(HostLockWait, TheScenarioLineSetsTheHostsWait) {
    hostsim::Scenario scenario;
    hostsim::ScenarioError error;
    ASSERT_TRUE(hostsim::ParseScenario(
        "host lock-wait 3000\nsettings Latitude=52.5N Longitude=13.4E DegreesPerSecond=1.8 "
        "MostWaitSeconds=45 Usals=1 1=19.2E 12=0.8W PauseMs=20\n",
        "s.txt", scenario, error))
        << error.Text();
    ASSERT_EQ(scenario.steps.size(), 2u);
    EXPECT_EQ(scenario.steps[0].op, hostsim::Op::LockWait);
    EXPECT_EQ(scenario.steps[0].number, 3000);
    EXPECT_EQ(scenario.steps[1].settings.size(), 8u);

    const struct {
        const char* text;
        const char* message;
    } mistakes[] = {
        {"host\n", "s.txt:1: missing value: 'host' needs lock-wait"},
        {"host wait 5\n", "s.txt:1: unknown host setting 'wait' (lock-wait)"},
        {"host lock-wait\n", "s.txt:1: missing value: 'host lock-wait' needs milliseconds"},
        {"host lock-wait -1\n", "s.txt:1: a lock wait cannot be negative"},
        {"host lock-wait 5 6\n", "s.txt:1: unexpected '6' after 'host lock-wait 5'"},
        {"settings Site=52N\n",
         "s.txt:1: unknown setting 'Site' (SwitchRepeats, GotoRepeats or PauseMs)"},
    };
    for (const auto& c : mistakes) {
        EXPECT_FALSE(hostsim::ParseScenario(c.text, "s.txt", scenario, error)) << c.text;
        EXPECT_EQ(error.Text(), c.message);
    }
}

// The motor's sections go to the settings file only where a scenario gives them.
TEST(HostLockWait, TheSettingsFileGetsTheMotorsSections) {
    const HostRun run = PlayText(
        "settings GotoRepeats=1 Latitude=52.0N Longitude=0.0E 1=19.2E DegreesPerSecond=10\n"
        "settings PauseMs=5\n");
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.out;
    EXPECT_NE(run.out.find("      [DiSEqC]\n      GotoRepeats=1\n      [Motor]\n"
                           "      Latitude=52.0N\n      Longitude=0.0E\n"
                           "      DegreesPerSecond=10\n      [Satellites]\n      1=19.2E\n  a"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("      [DiSEqC]\n      PauseMs=5\n  a"), std::string::npos) << run.out;
}

// A stored-goto dish at 1 degree a second, a host that waits 3 s: the short
// hop has its picture when the dish stands, the long one has none.
TEST(HostLockWait, EachZapHasItsTimeToPictureOrNoSignal) {
    const std::string scenario =
        "site 52.0N 0.0E\ndish speed 1\nsatellite A 0.0E\nsatellite B 2.0E\nsatellite C 10.0E\n"
        "gotox A\nstore A\ngotox B\nstore B\ngotox C\nstore C\n"
        "defaults switch=0 motor=0\n";
    const HostRun without = PlayText(scenario + "tune 11000000 27500 H motor=2\n");
    EXPECT_EQ(without.out.find("Time to picture"), std::string::npos);

    const HostRun run = PlayText(scenario +
                                 "host lock-wait 3000\n"
                                 "tune 11000000 27500 H motor=2\n"
                                 "tune 11000000 27500 H motor=1\n"
                                 "tune 11000000 27500 H motor=3\n"
                                 "tune 11000000 27500 H motor=3\n");
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << run.out;
    const std::vector<PictureRow> rows = PictureRows(run.out);
    ASSERT_EQ(rows.size(), 4u) << run.out;
    // C to B: 8.8 degrees, no picture within 3 s; B to A: 2.2 s and the bus.
    EXPECT_LT(rows[0].plugin, 0);
    EXPECT_GT(rows[1].plugin, 2.2);
    EXPECT_LT(rows[1].plugin, 2.4);
    EXPECT_LT(rows[2].plugin, 0);
    // The dish stands on C by then: the picture comes with the tune.
    EXPECT_GE(rows[3].plugin, 0);
    EXPECT_LT(rows[3].plugin, 0.1);
    EXPECT_NE(run.out.find("Zaps with no signal: 2 through the plug-in, 2 from a resending host"),
              std::string::npos)
        << run.out;
}

// The plug-in's travel time of each zap of the shipped scenario's passes:
// from the last goto's angle, and for the first goto of an object the
// longest turn from any of the satellites or from 0 degrees.
std::vector<double> TravelSeconds() {
    const hostsim::Site site = {52.52, 13.40};
    const double satellites[] = {19.2, 13.0, 28.2, -0.8};  // motor positions 1 to 4
    const int zaps[] = {1, 2, 1, 3, 4, 2};
    constexpr double kDegreesPerSecond = 10;
    std::vector<double> travel;
    for (size_t i = 0; i < 6; ++i) {
        const double target = hostsim::MotorAngle(site, satellites[zaps[i] - 1]);
        double turn = std::fabs(target);
        if (i == 0) {
            for (const double other : satellites) {
                turn = std::max(turn, std::fabs(target - hostsim::MotorAngle(site, other)));
            }
        } else {
            turn = std::fabs(target - hostsim::MotorAngle(site, satellites[zaps[i - 1] - 1]));
        }
        travel.push_back(turn / kDegreesPerSecond + 0.5);
    }
    return travel;
}

// Site and satellites only, no stored position: without the dish's speed
// the host finds no signal on every change of satellite; with it, every zap
// has a picture within its travel time, a second and the lock wait.
TEST(HostLockWait, TheShippedMotorScenarioHasAPictureOnEveryZapOnceTheTuneWaits) {
    support::TestDataFolder data;
    const HostRun run = Play(sim::ProgramFolder() + "scenarios\\05-usals-motor-waits.txt",
                             data.FilePath("run.svg"));
    const std::string& t = run.out;
    ASSERT_EQ(run.exitCode, hostsim::kExitOk) << t;
    // The picture draws each wait of the second pass, and only those.
    const std::string svg = data.Read("run.svg");
    int waits = 0;
    for (size_t at = svg.find("class=\"wait\""); at != std::string::npos;
         at = svg.find("class=\"wait\"", at + 1)) {
        ++waits;
    }
    EXPECT_EQ(waits, 6);
    // The first wait's title gives the plug-in's travel, and the time a busy
    // machine took to hand control back, no more than a second.
    const std::vector<double> travel = TravelSeconds();
    const char kWaited[] = ": the tune waited ";
    const size_t waited = svg.find(kWaited);
    ASSERT_NE(waited, std::string::npos);
    const double firstWait = atof(svg.c_str() + waited + strlen(kWaited));
    EXPECT_GE(firstWait, travel[0] - 0.01);
    EXPECT_LE(firstWait, travel[0] + 1);
    EXPECT_NE(t.find("MotorPosition.ini\n(no such file)"), std::string::npos) << t;
    EXPECT_NE(t.find("goto angle"), std::string::npos);
    EXPECT_EQ(t.find("goto slot"), std::string::npos);

    constexpr double kLockWaitSeconds = 0.5;
    const std::vector<PictureRow> rows = PictureRows(t);
    ASSERT_EQ(rows.size(), 12u) << t;
    int firstPassNoSignal = 0;
    for (size_t i = 0; i < 6; ++i) {
        if (rows[i].plugin < 0) ++firstPassNoSignal;
        EXPECT_EQ(rows[i].waitSeconds, 0);
    }
    EXPECT_GT(firstPassNoSignal, 0);
    for (size_t i = 6; i < 12; ++i) {
        SCOPED_TRACE(rows[i].line);
        EXPECT_GE(rows[i].waitSeconds, travel[i - 6] - 0.01);
        EXPECT_GE(rows[i].plugin, 0);
        EXPECT_LE(rows[i].plugin, travel[i - 6] + 1 + kLockWaitSeconds);
    }
    EXPECT_NE(t.find("Zaps with no signal: " + std::to_string(firstPassNoSignal) +
                     " through the plug-in"),
              std::string::npos);
    EXPECT_NE(t.find("Mismatches: 0 through the plug-in, 0 from a resending host."),
              std::string::npos);
    // A resending host that never waits has no picture to add up: none, not 0.00 s.
    EXPECT_NE(t.find("over the zaps with a picture: "), std::string::npos) << t;
    EXPECT_NE(t.find(" s through the plug-in, none from a resending host.\n"), std::string::npos)
        << t;
}

}  // namespace
