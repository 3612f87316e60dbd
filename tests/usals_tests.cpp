// Dish motors that compute their angle from the site: with the site and the
// satellites in SatTunerPlugin.ini, each goto the plug-in makes goes out as
// the angle, and a tune returns once the dish should stand where the
// channel needs it. Seen as the driver sees the blocks, and when it gets them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "BlockImage.h"
#include "DiseqcDecoder.h"
#include "DishModel.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "PluginOnTuner.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using Blocks = std::vector<std::string>;

constexpr char kSettingsFile[] = "SatTunerPlugin.ini";
constexpr LONG kFrequency = 11778000;
constexpr LONG kSymbolRate = 27500000;

std::string Message(std::vector<BYTE> bytes) {
    return sim::DescribeBlockBytes(sim::DiseqcImage(bytes));
}
std::string Value() { return sim::DescribeBlockBytes(sim::ValueImage(1)); }
std::string GotoAngle(BYTE high, BYTE low) { return Message({0xE0, 0x31, 0x6E, high, low}); }
std::string GotoStored(BYTE number) { return Message({0xE0, 0x31, 0x6B, number}); }

// A plug-in over a data folder with the given settings file and, when
// given, a position file, attached to a graph with the card's tuner. The
// host's request: committed switch port 1, horizontal, high band.
class Rig : public support::PluginOnTuner {
public:
    explicit Rig(const std::string& settings, const char* positions = nullptr)
        : PluginOnTuner(FilesWith(settings, positions)) {
        diseqc_ = support::DiseqcOf(Plugin());
        Motor(0);
    }

    void Motor(LONG motorPosition) {
        Host().Set(kFrequency, kSymbolRate, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                   contract::kSwitchCommitted, 1, motorPosition);
    }
    IDiseqcControl* Diseqc() { return diseqc_.Get(); }
    // The host's last references go, the DiSEqC interface's and then the
    // object's; answers what the last Release answered.
    ULONG LetGo() {
        diseqc_.Reset();
        return ReleasePlugin();
    }

    // When the driver got the last goto (stored or angle) since the last
    // look; -1 when none came.
    double TakeGotoMs(bool clear = true) {
        double at = -1;
        for (const sim::DriverCall& call : Driver().Calls()) {
            const sim::DriverBlock block = sim::DriverBlock::Decode(call.block);
            if (call.kind == sim::DriverCall::Kind::Get && block.messageLength >= 3 &&
                block.message[1] == 0x31 &&
                (block.message[2] == 0x6B || block.message[2] == 0x6E)) {
                at = call.atMs;
            }
        }
        if (clear) Driver().ClearCalls();
        return at;
    }

private:
    static support::DataFiles FilesWith(const std::string& settings, const char* positions) {
        support::DataFiles files = {{kSettingsFile, settings}};
        if (positions) files.emplace_back("MotorPosition.ini", positions);
        return files;
    }

    ComPtr<IDiseqcControl> diseqc_;
};

std::string SiteWith(const char* latitude, const char* longitude, const char* satellite,
                     const char* more = "") {
    return std::string("[Motor]\r\nLatitude=") + latitude + "\r\nLongitude=" + longitude + "\r\n" +
           more + "[Satellites]\r\n1=" + satellite + "\r\n";
}

struct AngleCase {
    const char* what;
    const char* latitude;
    const char* longitude;
    const char* satellite;
    int high;  // -1: below the horizon, refused
    int low;
    const char* more = "";  // more of [Motor]
};

void PrintTo(const AngleCase& c, std::ostream* out) { *out << c.what; }

class Angles : public testing::TestWithParam<AngleCase> {};

// No position file at all: the site and the satellite are all it takes.
TEST_P(Angles, TheGotoCarriesTheAngleOfTheSatelliteFromTheSite) {
    const AngleCase& c = GetParam();
    Rig rig(SiteWith(c.latitude, c.longitude, c.satellite, c.more));
    if (c.high < 0) {
        EXPECT_EQ(rig.Diseqc()->GotoPosition(1), E_INVALIDARG);
        EXPECT_EQ(rig.TakeOffered(), Blocks{});
        return;
    }
    EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
    EXPECT_EQ(rig.TakeOffered(),
              Blocks{GotoAngle(static_cast<BYTE>(c.high), static_cast<BYTE>(c.low))});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Usals, Angles,
    testing::Values(
        AngleCase{"Astra19EastFrom52North", "52.0N", "0.0E", "19.2E", 0xE1, 0x52},
        AngleCase{"ThirtyWestFrom52North", "52.0N", "0.0E", "30.0W", 0xD2, 0x0E},
        AngleCase{"Hotbird13EastFromVienna", "48.2N", "16.4E", "13.0E", 0xD0, 0x3C},
        AngleCase{"Galaxy101WestFromNewYork", "40.0N", "74.0W", "101.0W", 0xD1, 0xE6},
        AngleCase{"SignedDegrees", "40.0", "-74.0", "-101.0", 0xD1, 0xE6},
        AngleCase{"LowerCaseLetters", "52.0n", "0.0e", "30.0w", 0xD2, 0x0E},
        AngleCase{"DueSouth", "52", "19.2E", "19.2E", 0xE0, 0x00},
        // South of the equator the motor faces north: the sky's east is its west.
        AngleCase{"EastFromSydney", "33.87S", "151.21E", "156.0E", 0xD0, 0x58},
        AngleCase{"WestFromSydney", "33.87S", "151.21E", "122.0E", 0xE2, 0x12},
        AngleCase{"EastFromJohannesburg", "26.20S", "28.00E", "36.0E", 0xD0, 0x94},
        AngleCase{"SignedSouth", "-26.2", "28", "36", 0xD0, 0x94},
        AngleCase{"DueNorthFromTheSouth", "33.87S", "151.21E", "151.21E", 0xE0, 0x00},
        AngleCase{"TheEquatorCountsAsNorth", "0", "0", "45.0W", 0xD3, 0x3D},
        // A motor mounted the other way round swaps them once more.
        AngleCase{"ReversedIn52North", "52.0N", "0.0E", "19.2E", 0xD1, 0x52, "Reverse=1\r\n"},
        AngleCase{"ReversedInSydney", "33.87S", "151.21E", "156.0E", 0xE0, 0x58, "Reverse=1\r\n"},
        AngleCase{"ReverseOff", "33.87S", "151.21E", "156.0E", 0xD0, 0x58, "Reverse=0\r\n"},
        AngleCase{"ReverseYes", "52.0N", "0.0E", "19.2E", 0xD1, 0x52, "Reverse=yes\r\n"},
        AngleCase{"ReverseUnreadable", "52.0N", "0.0E", "19.2E", 0xE1, 0x52, "Reverse=maybe\r\n"},
        AngleCase{"JustAboveTheHorizon", "52.0N", "0.0E", "75.0E", 0xE5, 0x04},
        AngleCase{"BelowTheHorizon", "52.0N", "0.0E", "76.0E", -1, 0},
        AngleCase{"OppositeSideOfTheEarth", "52.0N", "0.0E", "180.0E", -1, 0},
        AngleCase{"FarNorth", "85.0N", "0.0E", "0.0E", -1, 0}),
    [](const testing::TestParamInfo<AngleCase>& row) { return std::string(row.param.what); });
// clang-format on

// The simulator's dish, mounted at the site, turns as the plug-in's goto
// tells it: toward the satellite's side of the sky, north or south of the
// equator.
TEST(Usals, TheGotoTurnsTheDishTowardTheSatellitesSideOfTheSky) {
    const struct {
        double latitude;
        double longitude;
        double satellite;
    } sites[] = {
        {-33.87, 151.21, 156.0}, {-33.87, 151.21, 122.0}, {-26.20, 28.00, 36.0},
        {52.0, 0.0, 19.2},       {40.0, -74.0, -101.0},
    };
    for (const auto& site : sites) {
        char settings[160];
        snprintf(settings, sizeof settings,
                 "[Motor]\r\nLatitude=%.2f\r\nLongitude=%.2f\r\n[Satellites]\r\n1=%.1f\r\n",
                 site.latitude, site.longitude, site.satellite);
        SCOPED_TRACE(settings);
        Rig rig(settings);
        EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
        const std::vector<sim::DriverBlock> sent = rig.Driver().SentBlocks();
        ASSERT_EQ(sent.size(), 1u);
        sim::DishModel::Settings mount;
        mount.siteLatitude = site.latitude;
        sim::DishModel dish(mount);
        const sim::DishAnswer answer = dish.Accept(sent[0]);
        dish.Settle();
        // The dish's angles count toward the sky's east.
        EXPECT_GT(dish.Angle() * (site.satellite - site.longitude), 1) << answer.effect;
    }
}

constexpr char kStoredOne[] = "[Position]\r\n0=1\r\n1=Astra,1\r\n";

struct UnusableCase {
    const char* what;
    const char* settings;
};

void PrintTo(const UnusableCase& c, std::ostream* out) { *out << c.what; }

class UnusableSettings : public testing::TestWithParam<UnusableCase> {};

// A value that is missing, out of range or no number is not set: the goto
// of a stored position goes out as before, and an unstored one is refused.
TEST_P(UnusableSettings, LeaveTheStoredGoto) {
    {
        Rig rig(GetParam().settings, kStoredOne);
        EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{GotoStored(1)});
    }
    Rig rig(GetParam().settings);
    EXPECT_EQ(rig.Diseqc()->GotoPosition(1), E_FAIL);
    EXPECT_EQ(rig.TakeOffered(), Blocks{});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Usals, UnusableSettings,
    testing::Values(
        UnusableCase{"NoLatitude", "[Motor]\r\nLongitude=0.0E\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"NoLongitude", "[Motor]\r\nLatitude=52.0N\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"LatitudeBeyondThePole", "[Motor]\r\nLatitude=90.5\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"LongitudeBeyond180", "[Motor]\r\nLatitude=52\r\nLongitude=180.5E\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"HemisphereInWords", "[Motor]\r\nLatitude=52.37 North\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"CommentWithoutSpace", "[Motor]\r\nLatitude=52.0N;home\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"TwoSeparators", "[Motor]\r\nLatitude=52,5.1\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"UsalsNo", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\nUsals=no\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"UsalsOffInCapitals", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\nUsals=OFF ; later\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"UsalsFalse", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\nUsals=false\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"WrongLetter", "[Motor]\r\nLatitude=52.0E\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"SignAndLetter", "[Motor]\r\nLatitude=-52.0N\r\nLongitude=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"NoDigits", "[Motor]\r\nLatitude=N\r\nLongitude=.\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"UsalsOff", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\nUsals=0\r\n[Satellites]\r\n1=19.2E\r\n"},
        UnusableCase{"NoSatellites", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\n"},
        UnusableCase{"SatelliteNoNumber", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\n[Satellites]\r\n1=Astra\r\n"},
        UnusableCase{"SatelliteWestBeyond180", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\n[Satellites]\r\n1=181W\r\n"},
        UnusableCase{"SatelliteEastBeyond360", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\n[Satellites]\r\n1=360.5E\r\n"},
        UnusableCase{"PositionNotANumber", "[Motor]\r\nLatitude=52\r\nLongitude=0\r\n[Satellites]\r\none=19.2E\r\n0x1=19.2E\r\n"},
        UnusableCase{"SectionsElsewhere", "[DiSEqC]\r\nLatitude=52\r\nLongitude=0\r\n1=19.2E\r\n"}),
    [](const testing::TestParamInfo<UnusableCase>& row) { return std::string(row.param.what); });
// clang-format on

struct WrittenCase {
    const char* what;
    const char* settings;
};

void PrintTo(const WrittenCase& c, std::ostream* out) { *out << c.what; }

class WrittenAsUsersWriteThem : public testing::TestWithParam<WrittenCase> {};

// Each way of writing 52N 0E and Astra 19.2E is read as the user means it:
// the goto goes out as the angle.
TEST_P(WrittenAsUsersWriteThem, GiveTheAngle) {
    Rig rig(GetParam().settings);
    EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{GotoAngle(0xE1, 0x52)});
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Usals, WrittenAsUsersWriteThem,
    testing::Values(
        WrittenCase{"SpaceBeforeTheLetter", "[Motor]\r\nLatitude=52.0 N\r\nLongitude=0.0 E\r\n[Satellites]\r\n1=19.2 E\r\n"},
        WrittenCase{"AnsiDegreeSign", "[Motor]\r\nLatitude=52.0\xB0N\r\nLongitude=0\xB0\r\n[Satellites]\r\n1=19.2\xB0 E\r\n"},
        WrittenCase{"Utf8DegreeSign", "[Motor]\r\nLatitude=52.0\xC2\xB0N\r\nLongitude=0.0\xC2\xB0 E\r\n[Satellites]\r\n1=19.2\xC2\xB0\r\n"},
        WrittenCase{"CommaForPoint", "[Motor]\r\nLatitude=52,0\r\nLongitude=0,0E\r\n[Satellites]\r\n1=19,2E\r\n"},
        WrittenCase{"CommentsAfterValues", "[Motor]\r\nLatitude=52.0N ; home\r\nLongitude=0.0E\t# Greenwich\r\nUsals=1 ;on\r\n[Satellites]\r\n1=19.2E ; Astra\r\n"},
        WrittenCase{"UsalsYes", "[Motor]\r\nLatitude=52N\r\nLongitude=0E\r\nUsals=yes\r\n[Satellites]\r\n1=19.2E\r\n"},
        WrittenCase{"UsalsOnInCapitals", "[Motor]\r\nLatitude=52N\r\nLongitude=0E\r\nUsals=ON\r\n[Satellites]\r\n1=19.2E\r\n"},
        WrittenCase{"UsalsTrue", "[Motor]\r\nLatitude=52N\r\nLongitude=0E\r\nUsals=True\r\n[Satellites]\r\n1=19.2E\r\n"},
        WrittenCase{"QuotedAndCaseFree", "[motor]\r\nlatitude=\"52N\"\r\nLONGITUDE = 0E\r\n[SATELLITES]\r\n1=19.2e\r\n"},
        WrittenCase{"LfLineEnds", "[Motor]\nLatitude=52N\nLongitude=0E\n[Satellites]\n1=19.2E"},
        WrittenCase{"Utf8Mark", "\xEF\xBB\xBF[Motor]\r\nLatitude=52N\r\nLongitude=0E\r\n[Satellites]\r\n1=19.2E\r\n"},
        WrittenCase{"FirstOfTwoLinesCounts", "[Motor]\r\nLatitude=52N\r\nLatitude=10N\r\nLongitude=0E\r\n[Satellites]\r\n1=19.2E\r\n[Motor]\r\nLatitude=20N\r\n"}),
    [](const testing::TestParamInfo<WrittenCase>& row) { return std::string(row.param.what); });
// clang-format on

// An orbital position beyond 180E is its western equal: 330E is 30W.
TEST(Usals, AnOrbitalPositionBeyond180EastIsItsWesternEqual) {
    for (const char* satellite : {"330.0E", "330,0", "30.0W", "-30"}) {
        SCOPED_TRACE(satellite);
        Rig rig(SiteWith("52.0N", "0.0E", satellite));
        EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{GotoAngle(0xD2, 0x0E)});
    }
}

// 19.2E and 13.0E from 52.0N 0.0E; positions 1 and 2 stored, 3 only named.
constexpr char kTwoStored[] = "[Position]\r\n0=3\r\n1=Astra,1\r\n2=Hotbird,2\r\n3=Other,9\r\n";
std::string TwoSatellites(const char* more = "") {
    return std::string("[Motor]\r\nLatitude=52.0N\r\nLongitude=0.0E\r\n") + more +
           "[Satellites]\r\n1=19.2E\r\n3=30.0W\r\n";
}

// Every goto the plug-in makes of a named position: the tune's, by number
// and by name, stored or not, with the user's repeats; the host's own
// positioner commands and the positions [Satellites] doesn't name as before.
TEST(Usals, EveryGotoThePlugInMakesOfANamedPositionIsItsAngle) {
    const std::string astra = GotoAngle(0xE1, 0x52);
    const std::string thirtyWest = GotoAngle(0xD2, 0x0E);
    Rig rig(TwoSatellites(), kTwoStored);

    rig.Motor(1);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), Message({0xE0, 0x10, 0x38, 0xF7}), astra}));
    EXPECT_EQ(rig.Diseqc()->GotoPosition(3), S_OK);  // no record 3
    EXPECT_EQ(rig.Diseqc()->GotoPositionByName("astra"), S_OK);
    EXPECT_EQ(rig.Diseqc()->GotoPosition(2), S_OK);  // not named: stored
    EXPECT_EQ(rig.Diseqc()->GotoPositionByName("Other"), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{thirtyWest, astra, GotoStored(2), GotoStored(9)}));

    // The host's own commands go out as it built them.
    EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerGoto, 1, 0), S_OK);
    EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerGotoAngle, 0x12, 0x34), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{GotoStored(1), GotoAngle(0x12, 0x34)}));

    // After the host's own goto angle the dish may stand anywhere: the tune
    // sends its angle again.
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), astra}));
}

TEST(Usals, TheAngleIsRepeatedAndPausedAsAStoredGoto) {
    Rig rig(TwoSatellites() + "[DiSEqC]\r\nGotoRepeats=2\r\nPauseMs=30\r\n");
    EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
    const std::vector<sim::DriverCall> calls = rig.Driver().Calls();
    EXPECT_EQ(rig.TakeOffered(),
              (Blocks{GotoAngle(0xE1, 0x52), Message({0xE1, 0x31, 0x6E, 0xE1, 0x52}),
                      Message({0xE1, 0x31, 0x6E, 0xE1, 0x52})}));
    std::vector<double> gets;
    for (const sim::DriverCall& call : calls) {
        if (call.kind == sim::DriverCall::Kind::Get) gets.push_back(call.atMs);
    }
    ASSERT_EQ(gets.size(), 3u);
    EXPECT_GE(gets[1] - gets[0], 29.0);
    EXPECT_GE(gets[2] - gets[1], 29.0);
}

// Waits, with DegreesPerSecond=10 and small angles so that the suite stays
// quick. From 52.0N 0.0E: 0.0E stands at 0 degrees, 5.0E at 5.513 east,
// 10.0E at 11.020 east, 3.0W at 3.308 west.
constexpr char kWaitSatellites[] = "[Satellites]\r\n1=0.0E\r\n2=5.0E\r\n3=10.0E\r\n4=3.0W\r\n";
std::string Waiting(const char* mostWait = "2", const char* more = "", const char* speed = "10") {
    return std::string("[Motor]\r\nLatitude=52.0N\r\nLongitude=0.0E\r\nDegreesPerSecond=") + speed +
           "\r\nMostWaitSeconds=" + mostWait + "\r\n" + more + kWaitSatellites;
}
constexpr double kSettleSeconds = 0.5;
constexpr double kSpeed = 10;
// One tick of the clocks' rounding.
constexpr double kSlackMs = 2;

double TravelMs(double degrees, double speed = kSpeed) {
    return (degrees / speed + kSettleSeconds) * 1000;
}

// The time from the driver's goto to the tune's return: at least the travel,
// never more than the bound and a second.
void ExpectWait(double waitedMs, double travelMs, double mostWaitSeconds) {
    EXPECT_GE(waitedMs, travelMs - kSlackMs);
    EXPECT_LE(waitedMs, (mostWaitSeconds + 1) * 1000);
}

// Tunes to motor position number and answers how long it took from the
// driver's goto (this tune's, or the last one before) to the tune's return.
double TuneAndMeasure(Rig& rig, LONG number, double& lastGotoMs) {
    rig.Motor(number);
    EXPECT_EQ(rig.Tune(), S_OK);
    const double returned = sim::CallClockMs();
    const double gotoMs = rig.TakeGotoMs();
    if (gotoMs >= 0) lastGotoMs = gotoMs;
    return returned - lastGotoMs;
}

TEST(UsalsWait, AKnownStartWaitsTheTurnFromThere) {
    Rig rig(Waiting());
    double gotoMs = -1;
    TuneAndMeasure(rig, 1, gotoMs);
    ExpectWait(TuneAndMeasure(rig, 2, gotoMs), TravelMs(5.513), 2);
    ExpectWait(TuneAndMeasure(rig, 4, gotoMs), TravelMs(5.513 + 3.308), 2);
}

// Where the start is unknown, the longest turn from any of the user's
// satellites or from 0 degrees, within the bound.
TEST(UsalsWait, AnUnknownStartWaitsTheLongestTurnToTheTarget) {
    const struct {
        const char* what;
        const char* mostWait;
        LONG number;
        double travelMs;
        double mostWaitSeconds;
    } cases[] = {
        {"the first goto, from 3.0W", "2", 2, TravelMs(5.513 + 3.308), 2},
        {"the first goto, from 10.0E", "2", 4, TravelMs(11.020 + 3.308), 2},
        {"the bound", "1", 4, 1000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(Waiting(c.mostWait));
        double gotoMs = -1;
        const double waited = TuneAndMeasure(rig, c.number, gotoMs);
        ExpectWait(waited, c.travelMs, c.mostWaitSeconds);
        if (c.mostWaitSeconds == 1) {
            EXPECT_LE(waited, c.travelMs + 500);
        }
    }
}

// After the host halted the dish, or after a goto the driver refused once
// it had it, the dish may stand anywhere: from 3.0W, not from 5.0E.
TEST(UsalsWait, TheHostsOwnMotorCommandOrARefusedGotoMakesTheStartUnknown) {
    constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "refused goto" : "halt");
        Rig rig(Waiting());
        double gotoMs = -1;
        TuneAndMeasure(rig, 2, gotoMs);
        if (refused) {
            rig.Driver().SetFailureAfterBus(kFault);
            EXPECT_EQ(rig.Diseqc()->GotoPosition(1), kFault);
            rig.Driver().SetFailureAfterBus(S_OK);
        } else {
            EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerHalt, 0, 0), S_OK);
        }
        ExpectWait(TuneAndMeasure(rig, 3, gotoMs), TravelMs(11.020 + 3.308), 2);
    }
}

// With Usals=0 the stored gotos go out, and the angles still tell the wait.
TEST(UsalsWait, StoredGotosWaitByTheAnglesToo) {
    Rig rig(Waiting("2", "Usals=0\r\n"), "[Position]\r\n0=2\r\n1=Zero,1\r\n2=Five,2\r\n");
    double gotoMs = -1;
    TuneAndMeasure(rig, 1, gotoMs);
    rig.Motor(2);
    EXPECT_EQ(rig.Tune(), S_OK);
    const double returned = sim::CallClockMs();
    ExpectWait(returned - rig.TakeGotoMs(false), TravelMs(5.513), 2);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), GotoStored(2)}));
}

// The host's goto returns at once; a tune that needs the dish where it is
// taking it waits the rest of its travel, without sending it again.
TEST(UsalsWait, ATuneAfterTheHostsGotoWaitsTheRest) {
    Rig rig(Waiting());
    EXPECT_EQ(rig.Diseqc()->GotoPosition(2), S_OK);
    const double returned = sim::CallClockMs();
    const double gotoMs = rig.TakeGotoMs();
    ASSERT_GE(gotoMs, 0);
    const double travelMs = TravelMs(5.513 + 3.308);  // from 3.0W, the farthest
    EXPECT_LT(returned - gotoMs, travelMs);

    rig.Motor(2);
    EXPECT_EQ(rig.Tune(), S_OK);
    ExpectWait(sim::CallClockMs() - gotoMs, travelMs, 2);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), Message({0xE0, 0x10, 0x38, 0xF7})}));

    // A goto while the dish is still on its way returns at once too.
    EXPECT_EQ(rig.Diseqc()->GotoPosition(1), S_OK);
    EXPECT_LT(sim::CallClockMs() - rig.TakeGotoMs(), TravelMs(5.513));
}

// Signals an event when the driver gets a goto, stored or angle.
struct GotoSeen {
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ~GotoSeen() { CloseHandle(event); }
    static void OnBlock(void* context, const sim::DriverBlock& block) {
        if (block.messageLength >= 3 && (block.message[2] == 0x6B || block.message[2] == 0x6E)) {
            SetEvent(static_cast<GotoSeen*>(context)->event);
        }
    }
};

// A tune on another thread, from the moment its goto reached the driver and
// its wait let go of the object's lock.
class WaitingTune {
public:
    WaitingTune(Rig& rig, LONG motorPosition) : rig_(rig), plugin_(rig.Plugin()) {
        rig.Driver().SetListener(&GotoSeen::OnBlock, &seen_);
        rig.Motor(motorPosition);
        tuning_ = std::thread([this] {
            tuned_ = plugin_->Tune(&rig_.Host().request);
            returnedMs_ = sim::CallClockMs();
            graphRefsOnReturn_ = rig_.Graph().RefCount();
            returned_ = true;
        });
        EXPECT_EQ(WaitForSingleObject(seen_.event, 10000), WAIT_OBJECT_0) << "no goto came";
        // Under the object's lock: answered once the tune waits, at once.
        LONG count = -1;
        EXPECT_EQ(rig.Diseqc()->GetPositionCount(&count), S_OK);
        EXPECT_FALSE(returned_) << "the count waited for the dish";
        gotoMs_ = rig.TakeGotoMs(false);
    }
    ~WaitingTune() { Join(); }
    WaitingTune(const WaitingTune&) = delete;
    WaitingTune& operator=(const WaitingTune&) = delete;

    void Join() {
        if (tuning_.joinable()) tuning_.join();
        rig_.Driver().SetListener(nullptr, nullptr);
    }
    HRESULT Tuned() const { return tuned_; }
    double GotoMs() const { return gotoMs_; }
    double ReturnedMs() const { return returnedMs_; }
    // The graph's references right after the tune returned.
    LONG GraphRefsOnReturn() const { return graphRefsOnReturn_; }

private:
    Rig& rig_;
    IBDAPlugin* plugin_;
    GotoSeen seen_;
    std::thread tuning_;
    std::atomic<bool> returned_{false};
    HRESULT tuned_ = E_FAIL;
    double gotoMs_ = -1;
    double returnedMs_ = 0;
    LONG graphRefsOnReturn_ = -1;
};

// The host lets go of its last reference while a tune waits for the dish:
// the object lives on, holding the graph, until the tune has waited out the
// dish; the tune's return is the object's end, and the graph goes with it.
TEST(UsalsWait, AWaitingTuneKeepsTheObjectAliveUntilItReturns) {
    Rig rig(Waiting());
    WaitingTune tune(rig, 4);  // the object's first goto: from 10.0E, the farthest
    EXPECT_EQ(rig.LetGo(), 1u) << "the waiting tune holds no reference of its own";
    EXPECT_GT(rig.Graph().RefCount(), 0) << "the object was destroyed under the waiting tune";
    tune.Join();
    EXPECT_EQ(tune.Tuned(), S_OK);
    ExpectWait(tune.ReturnedMs() - tune.GotoMs(), TravelMs(11.020 + 3.308), 2);
    EXPECT_EQ(tune.GraphRefsOnReturn(), 0) << "the object outlived the tune";
}

// A dish at 1 degree a second: the waiting tune's goto takes 14.8 s.
std::string SlowDish() { return Waiting("60", "", "1"); }
constexpr char kFiveStored[] = "[Position]\r\n0=1\r\n1=Five,2\r\n";

// A tune waiting for the dish leaves the object free: another thread's call
// answers at once. Whatever makes the object forget where the dish is
// headed, or send it elsewhere, ends the wait at once.
TEST(UsalsWait, AWaitHoldsNoLockAndEndsWithWhateverEndsTheTravel) {
    const struct {
        const char* what;
        HRESULT (*end)(Rig& rig);
        HRESULT answer;
    } enders[] = {
        {"a newer tune",
         [](Rig& rig) {
             sim::HostTuneRequest newer;
             newer.Set(kFrequency, kSymbolRate, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                       contract::kSwitchCommitted, 1, 0);
             return rig.Tune(&newer.request);
         },
         S_OK},
        {"a detach", [](Rig& rig) { return rig.Plugin()->ReleaseFilterGraph(); }, E_NOTIMPL},
        {"the graph attached again",
         [](Rig& rig) { return rig.Plugin()->SetFilterGraph(&rig.Graph(), 0); }, E_NOTIMPL},
        {"the host's halt",
         [](Rig& rig) { return rig.Diseqc()->PositionerCommand(contract::kPositionerHalt, 0, 0); },
         S_OK},
        {"the host's drive east",
         [](Rig& rig) {
             return rig.Diseqc()->PositionerCommand(contract::kPositionerDriveEast, 1, 0);
         },
         S_OK},
        {"the host's drive west",
         [](Rig& rig) {
             return rig.Diseqc()->PositionerCommand(contract::kPositionerDriveWest, 1, 0);
         },
         S_OK},
        {"the host's reset",
         [](Rig& rig) { return rig.Diseqc()->PositionerCommand(contract::kPositionerReset, 0, 0); },
         S_OK},
        {"the host's goto of a stored position",
         [](Rig& rig) { return rig.Diseqc()->PositionerCommand(contract::kPositionerGoto, 2, 0); },
         S_OK},
        {"the host's goto angle",
         [](Rig& rig) {
             return rig.Diseqc()->PositionerCommand(contract::kPositionerGotoAngle, 0xE0, 0x58);
         },
         S_OK},
        {"a goto elsewhere by number", [](Rig& rig) { return rig.Diseqc()->GotoPosition(2); },
         S_OK},
        {"a goto elsewhere by name",
         [](Rig& rig) { return rig.Diseqc()->GotoPositionByName("Five"); }, S_OK},
        {"a raw halt",
         [](Rig& rig) {
             const BYTE halt[] = {0xE0, 0x31, 0x60};
             return rig.Diseqc()->SendDiseqcMessage(halt, sizeof halt, 0, 0);
         },
         S_OK},
        {"a raw switch message",
         [](Rig& rig) {
             const BYTE port2[] = {0xE0, 0x10, 0x38, 0xF8};
             return rig.Diseqc()->SendDiseqcMessage(port2, sizeof port2, 0, 0);
         },
         S_OK},
    };
    const double travelMs = TravelMs(11.020 + 3.308, 1);
    for (const auto& ender : enders) {
        SCOPED_TRACE(ender.what);
        Rig rig(SlowDish(), kFiveStored);
        WaitingTune tune(rig, 4);  // the object's first goto: from 10.0E, the farthest
        const double endedMs = sim::CallClockMs();
        EXPECT_EQ(ender.end(rig), ender.answer);
        tune.Join();
        EXPECT_EQ(tune.Tuned(), S_OK);
        EXPECT_LT(tune.ReturnedMs() - endedMs, travelMs / 2) << "the tune waited on";
    }
}

// With Usals=0 the host's goto of a stored position is the very goto the
// plug-in sends itself, so the dish sets off from where it stood. A wait cut
// short by a newer tune then leaves the stretch between where the dish set
// off and where it was heading. At 4 degrees a second: 5.0E to 0.0E, cut,
// then to 3.0W turns at most 8.821 degrees (2.705 s); the longest turn from
// anywhere, 14.328 degrees from 10.0E, would take 4.082 s.
TEST(UsalsWait, AWaitCutShortAfterTheHostsStoredGotoLeavesTheStretch) {
    constexpr double kSlow = 4;
    Rig rig(Waiting("10", "Usals=0\r\n", "4"),
            "[Position]\r\n0=4\r\n1=Zero,1\r\n2=Five,2\r\n3=Ten,3\r\n4=West,4\r\n");
    // The object's first goto: from anywhere, 3.0W the farthest. A tune to
    // that position sends no goto of its own and waits the rest.
    EXPECT_EQ(rig.Diseqc()->PositionerCommand(contract::kPositionerGoto, 2, 0), S_OK);
    const double hostGotoMs = rig.TakeGotoMs();
    rig.Motor(2);
    EXPECT_EQ(rig.Tune(), S_OK);
    ExpectWait(sim::CallClockMs() - hostGotoMs, TravelMs(5.513 + 3.308, kSlow), 10);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{Value(), Message({0xE0, 0x10, 0x38, 0xF7})}));

    WaitingTune cut(rig, 1);
    sim::HostTuneRequest newer;
    newer.Set(kFrequency, kSymbolRate, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
              contract::kSwitchCommitted, 1, 4);
    EXPECT_EQ(rig.Tune(&newer.request), S_OK);
    const double waited = sim::CallClockMs() - rig.TakeGotoMs();
    cut.Join();
    EXPECT_EQ(cut.Tuned(), S_OK);
    ExpectWait(waited, TravelMs(8.821, kSlow), 10);
    EXPECT_LT(waited, (TravelMs(8.821, kSlow) + TravelMs(14.328, kSlow)) / 2)
        << "the longest turn from anywhere";
    EXPECT_TRUE(newer.Balanced());
}

}  // namespace
