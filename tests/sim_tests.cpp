// The stand-ins the other suites lean on: the simulated driver refuses what
// the card's driver refuses, the cheap switch misses what such switches
// miss, a cascade of switches hears only through the inputs selected before
// each message, and the decoder names what went over the bus.
#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <string>
#include <vector>

#include "BlockImage.h"
#include "DiseqcDecoder.h"
#include "DishModel.h"
#include "SimTuner.h"

namespace {

// Every refused case differs from the accepted first one in a single respect, so its result can be
// put down to that. All six run on one driver, and the log is then read in the order of the table.
TEST(SimDriver, AcceptsOnlyOneBlockOf188BytesAsBothBuffers) {
    using Block = std::vector<BYTE>;
    sim::SimDriver driver;
    Block block = sim::ValueImage(1);
    // Same bytes at another address: the second case is refused for the separate buffer and not
    // for its content.
    Block other = block;
    DWORD returned = 0;
    const GUID& set = contract::kTunerExtSet;
    struct {
        const char* name;
        HRESULT result;
        // A plain function pointer, so the lambdas can capture nothing and get the driver and
        // blocks as arguments.
        HRESULT (*call)(sim::SimDriver&, Block&, Block&, DWORD*);
    } cases[] = {
        {"one block", S_OK,
         [](sim::SimDriver& d, Block& b, Block&, DWORD* r) {
             return d.Get(contract::kTunerExtSet, 0, b.data(), 188, b.data(), 188, r);
         }},
        {"two blocks", E_INVALIDARG,
         [](sim::SimDriver& d, Block& b, Block& o, DWORD* r) {
             return d.Get(contract::kTunerExtSet, 0, b.data(), 188, o.data(), 188, r);
         }},
        {"short instance", E_INVALIDARG,
         [](sim::SimDriver& d, Block& b, Block&, DWORD* r) {
             return d.Get(contract::kTunerExtSet, 0, b.data(), 187, b.data(), 188, r);
         }},
        {"short data", E_INVALIDARG,
         [](sim::SimDriver& d, Block& b, Block&, DWORD* r) {
             return d.Get(contract::kTunerExtSet, 0, b.data(), 188, b.data(), 100, r);
         }},
        {"property 1", E_PROP_ID_UNSUPPORTED,
         [](sim::SimDriver& d, Block& b, Block&, DWORD* r) {
             return d.Get(contract::kTunerExtSet, 1, b.data(), 188, b.data(), 188, r);
         }},
        {"other set", E_PROP_SET_UNSUPPORTED,
         [](sim::SimDriver& d, Block& b, Block&, DWORD* r) {
             return d.Get(contract::kHostQuerySet, 0, b.data(), 188, b.data(), 188, r);
         }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.call(driver, block, other, &returned), c.result) << c.name;
    }
    const std::vector<sim::DriverCall> calls = driver.Calls();
    ASSERT_EQ(calls.size(), 6u);  // refused calls are recorded too
    EXPECT_TRUE(calls[0].sameBlock);
    EXPECT_FALSE(calls[1].sameBlock);
    // The recorded block has the instance length the caller gave, 187 here, and is not filled up
    // to 188.
    EXPECT_EQ(calls[2].block.size(), 187u);
    // SentBlocks holds the one accepted block, while OfferedBytes keeps the bytes of all six
    // calls.
    ASSERT_EQ(driver.SentBlocks().size(), 1u);
    EXPECT_EQ(driver.OfferedBytes().size(), 6u);
    EXPECT_EQ(sim::CompareBlocks(sim::ValueImage(1), calls[0].block), "");

    DWORD support = 0;
    EXPECT_EQ(driver.QuerySupported(set, 0, &support), S_OK);
    EXPECT_EQ(support, static_cast<DWORD>(KSPROPERTY_SUPPORT_GET));
    driver.SetResult("QuerySupported", E_NOTIMPL);
    EXPECT_EQ(driver.QuerySupported(set, 0, &support), E_NOTIMPL);
    // QuerySupported calls go into the same log as Get, and a result forced with SetResult is
    // recorded as the call's own.
    EXPECT_EQ(driver.Calls().back().result, E_NOTIMPL);
    EXPECT_EQ(driver.RefCount(), 0);
}

// A bus that fails once the bytes went out: the equipment has the block and
// the plug-in a failure; an invalid block and a plain refusal still do nothing.
TEST(SimDriver, FailureAfterBusDoesTheWorkThenAnswersTheFailure) {
    sim::SimDriver driver;
    std::vector<sim::DriverBlock> heard;
    // The listener cannot capture, so the list travels as the context pointer.
    driver.SetListener(
        [](void* context, const sim::DriverBlock& block) {
            static_cast<std::vector<sim::DriverBlock>*>(context)->push_back(block);
        },
        &heard);
    std::vector<BYTE> block = sim::DiseqcImage({0xE0, 0x31, 0x6B, 0x02});
    const GUID& set = contract::kTunerExtSet;
    // 7 is a marker: a failed call must leave it alone, and only the successful one at the end
    // replaces it with 188.
    DWORD returned = 7;
    // Stays in force until it is set back to S_OK, so the next two calls show that a bad length
    // and a forced result are answered ahead of it, without reaching the listener.
    driver.SetFailureAfterBus(E_FAIL);
    EXPECT_EQ(driver.Get(set, 0, block.data(), 188, block.data(), 188, &returned), E_FAIL);
    EXPECT_EQ(returned, 7u);
    EXPECT_EQ(driver.Get(set, 0, block.data(), 100, block.data(), 188, &returned), E_INVALIDARG);
    driver.SetResult("Get", E_ACCESSDENIED);
    EXPECT_EQ(driver.Get(set, 0, block.data(), 188, block.data(), 188, &returned), E_ACCESSDENIED);
    driver.ClearResult("Get");
    driver.SetFailureAfterBus(S_OK);
    EXPECT_EQ(driver.Get(set, 0, block.data(), 188, block.data(), 188, &returned), S_OK);
    EXPECT_EQ(returned, 188u);

    ASSERT_EQ(heard.size(), 2u);  // the first block and the last
    EXPECT_EQ(heard[0].messageLength, 4);
    EXPECT_EQ(heard[0].message[3], 0x02);
    const std::vector<sim::DriverCall> calls = driver.Calls();
    ASSERT_EQ(calls.size(), 4u);
    // The first call failed for its caller and was still carried out. The second was refused for
    // its length of 100 and the third by the forced result; neither did anything.
    const bool carriedOut[] = {true, false, false, true};
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i].carriedOut, carriedOut[i]) << i;
    EXPECT_EQ(driver.SentBlocks().size(), 1u);  // only the last one succeeded
    EXPECT_EQ(driver.RefCount(), 0);
}

// A cheap switch takes a new input only from the second switch message in a
// row that asks for it, framed E0 or E1 alike; a message for the input it has
// passes, and a message to the positioner between does not break the row.
TEST(DishModel, CheapSwitchTakesANewInputOnlyFromTheSecondMessageInARow) {
    sim::DishModel dish;
    dish.SetMissesFirst(true);
    const struct {
        std::vector<BYTE> message;
        bool missed;
        int port;
        int horizontal;
        int highBand;
    } steps[] = {
        {{0xE0, 0x10, 0x38, 0xF2}, true, -1, -1, -1},  // after power-up: missed
        {{0xE1, 0x10, 0x38, 0xF2}, false, 0, 1, 0},    // the repeat sets port 0 H low
        {{0xE0, 0x10, 0x38, 0xF2}, false, 0, 1, 0},    // the input it has
        {{0xE0, 0x10, 0x38, 0xF6}, true, 0, 1, 0},     // port 1, once
        {{0xE0, 0x31, 0x60}, false, 0, 1, 0},          // a halt for the positioner
        {{0xE0, 0x10, 0x38, 0xF6}, false, 1, 1, 0},    // port 1, twice in a row
        {{0xE0, 0x10, 0x38, 0xF9}, true, 1, 1, 0},     // port 2, once
        {{0xE0, 0x10, 0x38, 0xFE}, true, 1, 1, 0},     // port 3, once
        {{0xE1, 0x10, 0x38, 0xF9}, true, 1, 1, 0},     // port 2 again, not in a row
        {{0xE0, 0x10, 0x38, 0x11}, true, 1, 1, 0},     // only the band bit: a new input
        {{0xE1, 0x10, 0x38, 0x11}, false, 1, 1, 1},
        {{0xE0, 0x10, 0x38, 0xF7}, false, 1, 1, 1},  // all bits, as it stands
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const auto& step = steps[i];
        const sim::DishAnswer answer =
            dish.Accept(sim::DriverBlock::Decode(sim::DiseqcImage(step.message)));
        EXPECT_EQ(answer.missed, step.missed) << i << ": " << answer.effect;
        const sim::Reception card = dish.Receives();
        EXPECT_EQ(card.port, step.port) << i;
        EXPECT_EQ(card.horizontal, step.horizontal) << i;
        EXPECT_EQ(card.highBand, step.highBand) << i;
    }
    // A missed message took its time on the bus all the same.
    EXPECT_EQ(dish.Messages().size(), sizeof steps / sizeof steps[0]);
    const sim::DishAnswer missed =
        dish.Accept(sim::DriverBlock::Decode(sim::DiseqcImage({0xE0, 0x10, 0x38, 0xF0})));
    EXPECT_NEAR(missed.busSeconds, 0.069, 1e-9);
    EXPECT_EQ(missed.effect,
              "missed: this switch changes its input only on a second message in a row; it "
              "stays at port 1, horizontal, high band");

    // A reliable switch takes every message at once.
    dish.SetMissesFirst(false);
    EXPECT_EQ(
        dish.Accept(sim::DriverBlock::Decode(sim::DiseqcImage({0xE0, 0x10, 0x38, 0xFC}))).effect,
        "switch selects port 3, vertical, low band");
}

// A cascade: an uncommitted switch nearest the card with committed switches
// behind inputs 0 and 1, an LNB straight on input 2 and nothing on input 3.
sim::DishModel Cascade() {
    sim::DishModel dish;
    dish.Switches().SetLead(0, sim::InputLead::CommittedSwitch);
    dish.Switches().SetLead(1, sim::InputLead::CommittedSwitch);
    dish.Switches().SetLead(2, sim::InputLead::Lnb);
    return dish;
}

sim::DishAnswer Send(sim::DishModel& dish, const std::vector<BYTE>& message) {
    return dish.Accept(sim::DriverBlock::Decode(sim::DiseqcImage(message)));
}

// Each message reaches the switches through the inputs selected when it
// comes: a committed message goes to the committed switch behind the
// uncommitted switch's input, which remembers it while the card listens
// elsewhere. Framed E0 or E1, to any switch address; a mask sets only its bits.
TEST(SwitchCascade, AFartherSwitchHearsOnlyThroughTheInputTheNearerOneSelects) {
    sim::DishModel dish = Cascade();
    const struct {
        std::vector<BYTE> message;
        bool unheard;
        int input;
        int port;
        int horizontal;
        int highBand;
        const char* effect;
    } steps[] = {
        {{0xE0, 0x10, 0x38, 0xF2},
         true,
         -1,
         -1,
         -1,
         -1,
         "no committed switch hears it: the uncommitted switch has no input set yet"},
        {{0xE0, 0x10, 0x39, 0xF1},
         false,
         1,
         -1,
         -1,
         -1,
         "uncommitted switch selects input 1, whose committed switch has had no message yet"},
        {{0xE0, 0x10, 0x38, 0xFB},
         false,
         1,
         2,
         1,
         1,
         "committed switch behind input 1 selects port 2, horizontal, high band"},
        {{0xE1, 0x14, 0x39, 0xF0},
         false,
         0,
         -1,
         -1,
         -1,
         "uncommitted switch selects input 0, whose committed switch has had no message yet"},
        {{0xE0, 0x11, 0x38, 0xF4},
         false,
         0,
         1,
         0,
         0,
         "committed switch behind input 0 selects port 1, vertical, low band"},
        // Back to input 1: its committed switch kept port 2, H high.
        {{0xE0, 0x15, 0x39, 0xF1},
         false,
         1,
         2,
         1,
         1,
         "uncommitted switch selects input 1, whose committed switch stands at port 2, "
         "horizontal, high band"},
        {{0xE0, 0x10, 0x38, 0x10},
         false,
         1,
         2,
         1,
         0,
         "committed switch behind input 1 selects port 2, horizontal, low band"},
        // Mask 2, switch 2 to B: input 1 becomes 3, which leads to nothing.
        {{0xE0, 0x10, 0x39, 0x22},
         false,
         3,
         -1,
         -1,
         -1,
         "uncommitted switch selects input 3, which leads to nothing"},
        {{0xE0, 0x10, 0x39, 0xF2},
         false,
         2,
         -1,
         -1,
         -1,
         "uncommitted switch selects input 2, which leads straight to an LNB"},
        {{0xE0, 0x10, 0x38, 0xF0},
         true,
         2,
         -1,
         -1,
         -1,
         "no committed switch hears it: uncommitted input 2 leads straight to an LNB"},
        // Input 0's switch heard nothing since: it stands where it was told.
        {{0xE0, 0x00, 0x39, 0xF0},
         false,
         0,
         1,
         0,
         0,
         "uncommitted switch selects input 0, whose committed switch stands at port 1, "
         "vertical, low band"},
        {{0xE0, 0x10, 0x39},
         false,
         0,
         1,
         0,
         0,
         "uncommitted switch command without its data byte; ignored"},
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const auto& step = steps[i];
        const sim::DishAnswer answer = Send(dish, step.message);
        EXPECT_EQ(answer.effect, step.effect) << i;
        EXPECT_EQ(answer.unheard, step.unheard) << i;
        const sim::Reception card = dish.Receives();
        EXPECT_TRUE(card.cascade);
        EXPECT_EQ(card.uncommitted, step.input) << i;
        EXPECT_EQ(card.port, step.port) << i;
        EXPECT_EQ(card.horizontal, step.horizontal) << i;
        EXPECT_EQ(card.highBand, step.highBand) << i;
    }
    EXPECT_EQ(dish.Messages().size(), sizeof steps / sizeof steps[0]);

    // Without a cascade the uncommitted message finds no switch of its kind.
    sim::DishModel plain;
    EXPECT_EQ(Send(plain, {0xE0, 0x10, 0x39, 0xF1}).effect,
              "uncommitted switches: none fitted; ignored");
    EXPECT_FALSE(plain.Receives().cascade);
    EXPECT_EQ(plain.Receives().uncommitted, -1);
}

// The nearer switch's message must go first. The other way round the
// committed message reaches the switch behind the input before, and the
// card gets the new input's committed switch where it was left: a mismatch.
TEST(SwitchCascade, AWrongOrderLeavesTheNewInputsCommittedSwitchWhereItWas) {
    const std::vector<BYTE> input0 = {0xE0, 0x10, 0x39, 0xF0};
    const std::vector<BYTE> port0 = {0xE0, 0x10, 0x38, 0xF2};  // port 0, H low
    const std::vector<BYTE> input1 = {0xE0, 0x10, 0x39, 0xF1};
    const std::vector<BYTE> port2 = {0xE0, 0x10, 0x38, 0xF9};  // port 2, V high
    const struct {
        const char* order;
        std::vector<std::vector<BYTE>> zap;  // after input 0, port 0 H low
        int port;
        int horizontal;
        int highBand;
        int portBehindInput0;  // where the switch behind input 0 stands afterwards
    } cases[] = {
        {"uncommitted first", {input1, port2}, 2, 0, 1, 0},
        {"committed first", {port2, input1}, -1, -1, -1, 2},
        // Even where the new input's switch heard a message before.
        {"committed first, input 1 set before", {input1, port0, input0, port2, input1}, 0, 1, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        sim::DishModel dish = Cascade();
        Send(dish, input0);
        Send(dish, port0);
        for (const std::vector<BYTE>& message : c.zap) Send(dish, message);
        const sim::Reception card = dish.Receives();
        EXPECT_EQ(card.uncommitted, 1);
        EXPECT_EQ(card.port, c.port);
        EXPECT_EQ(card.horizontal, c.horizontal);
        EXPECT_EQ(card.highBand, c.highBand);
        const bool delivered = card.port == 2 && card.horizontal == 0 && card.highBand == 1;
        EXPECT_EQ(delivered, std::string(c.order) == "uncommitted first");
        Send(dish, input0);
        EXPECT_EQ(dish.Receives().port, c.portBehindInput0);
    }
}

// A cheap switch in a cascade: each switch misses a change it hears for the
// first time in a row, the uncommitted one and each committed one apart.
TEST(SwitchCascade, EachCheapSwitchOfTheCascadeMissesTheFirstMessageOfAChange) {
    sim::DishModel dish = Cascade();
    dish.SetMissesFirst(true);
    const struct {
        std::vector<BYTE> message;
        bool missed;
        int input;
        int port;
    } steps[] = {
        {{0xE0, 0x10, 0x39, 0xF1}, true, -1, -1}, {{0xE1, 0x10, 0x39, 0xF1}, false, 1, -1},
        {{0xE0, 0x10, 0x38, 0xF4}, true, 1, -1},  {{0xE1, 0x10, 0x38, 0xF4}, false, 1, 1},
        {{0xE0, 0x10, 0x39, 0xF0}, true, 1, 1},   {{0xE1, 0x10, 0x39, 0xF0}, false, 0, -1},
        {{0xE0, 0x10, 0x38, 0xF4}, true, 0, -1},  // a change for the switch behind input 0
    };
    for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
        const sim::DishAnswer answer = Send(dish, steps[i].message);
        EXPECT_EQ(answer.missed, steps[i].missed) << i << ": " << answer.effect;
        EXPECT_EQ(dish.Receives().uncommitted, steps[i].input) << i;
        EXPECT_EQ(dish.Receives().port, steps[i].port) << i;
    }
}

// The handler receives only the text, with no context to carry a list, so the reports gather here.
// A test must clear the list before it counts.
std::vector<std::string> misuses;
void CollectMisuse(const std::string& what) { misuses.push_back(what); }

// A polar mount faces the equator: south of it the mount looks north, so
// the motor's own east (E in a goto angle, drive east, the east limit) is
// the sky's west. The equator counts as north.
TEST(DishModel, ASouthernMountTurnsTheMotorsEastToTheSkysWest) {
    const struct {
        std::vector<BYTE> message;
        double north;  // where the dish stands after it, toward the sky's east positive
        bool heldAtEastLimit;
    } steps[] = {
        {{0xE0, 0x31, 0x6E, 0xE0, 0xFC}, 15.75, false},  // 252 / 16 east
        {{0xE0, 0x31, 0x6E, 0xD0, 0x64}, -6.25, false},  // 100 / 16 west
        {{0xE0, 0x31, 0x68, 0xF6}, -5.25, false},        // drive east 10 steps
        {{0xE0, 0x31, 0x66}, -5.25, false},              // the east limit here
        {{0xE0, 0x31, 0x6E, 0xE1, 0x00}, -5.25, true},   // 16 east, held
        {{0xE0, 0x31, 0x6E, 0xD1, 0x00}, -16, false},    // 16 west
    };
    for (const double latitude : {0.0, 52.5, -0.01, -33.87}) {
        SCOPED_TRACE(latitude);
        sim::DishModel::Settings settings;
        settings.siteLatitude = latitude;
        sim::DishModel dish(settings);
        const double sky = latitude < 0 ? -1 : 1;
        for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
            const sim::DishAnswer answer =
                dish.Accept(sim::DriverBlock::Decode(sim::DiseqcImage(steps[i].message)));
            dish.Settle();
            EXPECT_DOUBLE_EQ(dish.Angle(), sky * steps[i].north) << i << ": " << answer.effect;
            EXPECT_EQ(answer.effect.find("held at the east limit") != std::string::npos,
                      steps[i].heldAtEastLimit)
                << i << ": " << answer.effect;
        }
    }
}

// A fake whose owner let go dies with its last reference: every later call
// is refused and reported, and a count that only passes through 0 while the
// owner holds it is no death.
TEST(FakeObject, DiesWithItsLastReferenceOnceItsOwnerLetGo) {
    misuses.clear();
    // The former handler is kept and put back at the end, so that misuse in later tests is
    // reported as before.
    const sim::MisuseHandler suites = sim::SetMisuseHandler(&CollectMisuse);
    sim::FakeGraph graph;
    // The count goes from 1 back to 0 while the owner still holds the object, which must not kill
    // it.
    graph.AddRef();
    graph.Release();
    EXPECT_FALSE(graph.Dead());
    graph.AddRef();
    // The reference taken just before keeps the graph alive, so the search below still gets its
    // normal answer.
    graph.LetGo();
    EXPECT_FALSE(graph.Dead());
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(graph.FindFilterByName(L"none", &filter), VFW_E_NOT_FOUND);
    EXPECT_TRUE(misuses.empty());
    EXPECT_EQ(graph.Release(), 0u);
    EXPECT_TRUE(graph.Dead());

    EXPECT_EQ(graph.FindFilterByName(L"none", &filter), RPC_E_DISCONNECTED);
    // The graph is a local variable, so calling it after its death touches valid memory. The
    // search, AddRef and Release each add one report, three in all.
    graph.AddRef();
    graph.Release();
    ASSERT_EQ(misuses.size(), 3u);
    EXPECT_EQ(misuses[0], "Graph.FindFilterByName called after its last reference was released");
    EXPECT_EQ(misuses[1], "Graph.AddRef called after its last reference was released");

    // Objects made for a caller alone die with the caller's last reference.
    sim::SimTunerFilter tuner;
    // The enumerator starts with one reference, the caller's, and no owner needs to let go: a
    // single Release ends it.
    IEnumPins* pins = nullptr;
    ASSERT_EQ(tuner.EnumPins(&pins), S_OK);
    EXPECT_EQ(pins->Release(), 0u);
    misuses.clear();
    EXPECT_EQ(pins->Reset(), RPC_E_DISCONNECTED);
    EXPECT_EQ(misuses.size(), 1u);
    sim::SetMisuseHandler(suites);
}

TEST(DiseqcDecoder, NamesFramingAddressCommandAndData) {
    // In F6 the low four bits are 0110: bit 0 clear is low band, bit 1 set is horizontal, and the
    // upper two, 01, give port 1. Step counts are taken from 256, so FF is 1 step and 80 is 128.
    // E1 A8 splits into direction E and 1A8, which is 26 and 8/16, or 26.5 degrees.
    const struct {
        std::vector<BYTE> message;
        const char* text;
    } cases[] = {
        {{0xE0, 0x10, 0x38, 0xF6},
         "E0 10 38 F6: master command, no reply, first transmission | any LNB, switcher or "
         "SMATV | write committed switches: port 1 (position B, option A), polarisation bit set "
         "(horizontal, 18 V), low band"},
        {{0xE1, 0x10, 0x38, 0xFD},
         "E1 10 38 FD: master command, no reply, repeated transmission | any LNB, switcher or "
         "SMATV | write committed switches: port 3 (position B, option B), polarisation bit clear "
         "(vertical, 13 V), high band"},
        {{0xE0, 0x31, 0x68, 0xFF},
         "E0 31 68 FF: master command, no reply, first transmission | polar/azimuth positioner | "
         "drive east 1 step"},
        {{0xE0, 0x31, 0x69, 0x80},
         "E0 31 69 80: master command, no reply, first transmission | polar/azimuth positioner | "
         "drive west 128 steps"},
        {{0xE0, 0x31, 0x6B, 0x05},
         "E0 31 6B 05: master command, no reply, first transmission | polar/azimuth positioner | "
         "go to stored position 5"},
        {{0xE0, 0x31, 0x6E, 0xE1, 0xA8},
         "E0 31 6E E1 A8: master command, no reply, first transmission | polar/azimuth "
         "positioner | go to angular position 26.5 degrees, direction nibble E"},
        {{0xE0, 0x31, 0x60, 0x00},
         "E0 31 60 00: master command, no reply, first transmission | polar/azimuth positioner | "
         "halt, extra bytes 00"},
        {{0xE0, 0x31, 0x6A},
         "E0 31 6A: master command, no reply, first transmission | polar/azimuth positioner | "
         "store position (data missing)"},
        {{0x12, 0x34}, "12 34: not a framing byte (12) | address 34 | incomplete (2 bytes)"},
        {{}, "empty message"},
    };
    // The last cases are malformed messages, with a byte too many, data missing, a wrong first
    // byte or nothing at all. Each must still yield a text, because the decoder also serves to
    // explain failures.
    for (const auto& c : cases) EXPECT_EQ(sim::DescribeDiseqc(c.message), c.text);
}

TEST(DiseqcDecoder, DescribesBlocksAndTheirDifferences) {
    EXPECT_EQ(sim::DescribeBlockBytes(sim::ValueImage(1)), "value request 1");
    EXPECT_EQ(sim::DescribeBlockBytes(sim::SwitchImage(0, 2)), "switch request, selectors 00 02");
    EXPECT_EQ(sim::DescribeBlockBytes(sim::DiseqcImage({0xE0, 0x31, 0x60})),
              "DiSEqC, 3 bytes: E0 31 60: master command, no reply, first transmission | "
              "polar/azimuth positioner | halt");
    // A byte that the command leaves zero is named.
    std::vector<BYTE> stray = sim::SwitchImage(1, 2);
    // Offset 184 belongs to neither selector of a switch request, so it has to be reported by its
    // position.
    stray[184] = 0x01;
    EXPECT_EQ(sim::DescribeBlockBytes(stray),
              "switch request, selectors 01 02; stray bytes 184=01");
    EXPECT_EQ(sim::DescribeBlockBytes({1, 2, 3}), "not a request block (3 bytes)");

    EXPECT_EQ(sim::CompareBlocks(sim::SwitchImage(0, 2), sim::SwitchImage(0, 2)), "");
    // Differences appear in order of offset, followed by both blocks in words. The second selector
    // is 02 in both and is therefore not listed.
    EXPECT_EQ(sim::CompareBlocks(sim::SwitchImage(0, 2), stray),
              "blocks differ:\n"
              "  offset 176: expected 00, sent 01\n"
              "  offset 184: expected 00, sent 01\n"
              "  expected: switch request, selectors 00 02\n"
              "  sent:     switch request, selectors 01 02; stray bytes 184=01");
}

}  // namespace
