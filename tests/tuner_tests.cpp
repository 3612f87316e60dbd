// The plug-in's road to the card's driver, seen from the host's side: which
// pin it links to and when, and every request block byte for byte.
#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

using Microsoft::WRL::ComPtr;
using sim::DriverCall;
using sim::FakeGraph;
using sim::PinConfig;
using sim::SimDriver;
using sim::SimTunerFilter;
using Images = std::vector<std::vector<BYTE>>;

namespace {

// A reference keeps the type that contract declares and makes no second copy of the name to
// maintain.
constexpr auto& kTunerName = contract::kTunerFilterName;
using contract::kCLSID_FilterGraph;
// A driver's own failure, distinct from every code the plug-in makes.
constexpr HRESULT kDriverFailure = HRESULT_FROM_WIN32(ERROR_NOT_READY);
// A driver's own success code besides S_OK and S_FALSE.
constexpr HRESULT kDriverSuccess = MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_ITF, 0x0210);

// Tests pass this with an explicit length of 3. Message() also borrows its address when it needs a
// non-null pointer for a message of no bytes.
const BYTE kHalt[] = {0xE0, 0x31, 0x60};
// Carriers above and below a universal LNB's switch point.
constexpr LONG kHighBandCarrier = 11778000;
// In kHz: 11,362 MHz lies below the 11.7 GHz switch point and 11,778 MHz above it, so the two
// carriers set different band bits in the committed switch byte.
constexpr LONG kLowBandCarrier = 11362000;

// Byte for byte; a failure lists the differing offsets and decodes both.
::testing::AssertionResult SameBlock(const std::vector<BYTE>& expected,
                                     const std::vector<BYTE>& sent) {
    // CompareBlocks answers with text about the differences, and no text means the blocks are
    // equal. Returning an AssertionResult puts that text into the failure message of the calling
    // EXPECT_TRUE.
    const std::string differences = sim::CompareBlocks(expected, sent);
    if (differences.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differences;
}

// The driver saw exactly these blocks, each asked about first with
// QuerySupported and then handed over as one 188-byte block with Get.
void ExpectSent(const SimDriver& driver, const Images& images) {
    // The ASSERT macros below leave this helper, not the test that called it, so a test goes on
    // after a mismatch here.
    const std::vector<DriverCall> calls = driver.Calls();
    // Each request costs two driver calls, so two images need exactly four: query, get, query,
    // get. This check also guards the indexing in the loop, which would run past the end if a call
    // were missing.
    ASSERT_EQ(calls.size(), 2 * images.size()) << "driver calls: " << calls.size();
    for (size_t i = 0; i < images.size(); ++i) {
        const DriverCall& query = calls[2 * i];
        const DriverCall& get = calls[2 * i + 1];
        ASSERT_EQ(query.kind, DriverCall::Kind::QuerySupported) << "request " << i;
        EXPECT_TRUE(IsEqualGUID(query.set, contract::kTunerExtSet));
        EXPECT_EQ(query.id, 0u);
        EXPECT_EQ(query.supportPreset, 0u);
        ASSERT_EQ(get.kind, DriverCall::Kind::Get) << "request " << i;
        EXPECT_TRUE(IsEqualGUID(get.set, contract::kTunerExtSet));
        EXPECT_EQ(get.id, 0u);
        EXPECT_EQ(get.instanceSize, 188u);
        // Instance and property data both have the full 188 bytes, and the sameBlock check below
        // requires them to share one buffer. A plug-in that passed a short instance header with
        // separate data would fail here.
        EXPECT_EQ(get.dataSize, 188u);
        EXPECT_TRUE(get.sameBlock) << "instance and property data must be one block";
        EXPECT_EQ(get.returnedPreset, 0u);
        EXPECT_TRUE(SameBlock(images[i], get.block)) << "request " << i;
    }
}

// With no images the expected number of calls is 0, so even a support question without a following
// Get fails the test.
void ExpectNothingSent(const SimDriver& driver) { ExpectSent(driver, {}); }

// The IDiseqcControl operations that reach the driver, for tests that hold
// for each of them.
struct Operation {
    // Used only in failure messages, to tell which operation of a loop went wrong.
    const char* name;
    std::function<HRESULT(IDiseqcControl*)> call;
    // The block the driver must see when no tune was accepted before. An earlier tune could add
    // polarisation and band bits to the committed switch message.
    std::vector<BYTE> image;
};

// One operation for each kind of request through IDiseqcControl. The committed switch with port 1
// gives 0xF0 + (1 << 2) = 0xF4, without polarisation or band bits, because the tests that use this
// list send no tune first.
std::vector<Operation> DriverOperations() {
    return {
        {"switch type 0", [](IDiseqcControl* c) { return c->SetSwitch(0, 0); },
         sim::SwitchImage(0, 2)},
        {"committed switch", [](IDiseqcControl* c) { return c->SetSwitch(3, 1); },
         sim::DiseqcImage({0xE0, 0x10, 0x38, 0xF4})},
        {"raw message", [](IDiseqcControl* c) { return c->SendDiseqcMessage(kHalt, 3, 0, 0); },
         sim::DiseqcImage({0xE0, 0x31, 0x60})},
        {"positioner command", [](IDiseqcControl* c) { return c->PositionerCommand(8, 5, 0); },
         sim::DiseqcImage({0xE0, 0x31, 0x6B, 0x05})},
    };
}

// A plug-in with the simulated tuner in a graph of our own. Extra tuners and
// graphs live in the fixture so they outlive the plug-in; when it is gone,
// every fake must be back where it started.
class TunerControl : public ::testing::Test {
protected:
    // The journal is one object shared by all tests in the process, so it is emptied before
    // anything is recorded. The tuner joins the graph before the plug-in is attached, so the first
    // request can already find it.
    void SetUp() override {
        sim::CallJournal::Instance().Reset();
        ASSERT_EQ(graph.AddFilter(&tuner, kTunerName), S_OK);
        plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
        Attach(graph);
    }

    // Both interface pointers can keep the plug-in alive, so both are dropped before any count is
    // read. Only then do the counts show what the plug-in failed to give back.
    void TearDown() override {
        diseqc.Reset();
        plugin.Reset();
        ExpectBalanced(graph);
        ExpectBalanced(tuner);
        for (const auto& extra : graphs_) ExpectBalanced(*extra);
        for (const auto& extra : tuners_) ExpectBalanced(*extra);
    }

    // A graph holds nothing but the test's objects; a tuner only the one
    // reference of the graph it joined.
    static void ExpectBalanced(const FakeGraph& g) { EXPECT_EQ(g.RefCount(), 0) << g.Name(); }
    // A tuner that was added to a graph still carries that graph's reference here, because the
    // graphs are destroyed after TearDown. OutstandingReferences must be 0 whether the tuner
    // joined a graph or not.
    static void ExpectBalanced(const SimTunerFilter& t) {
        EXPECT_EQ(t.RefCount(), t.Graph() ? 1 : 0) << t.Name();
        EXPECT_EQ(t.OutstandingReferences(), 0) << t.Name();
    }

    // E_NOTIMPL is the expected answer although the plug-in does take the graph: later tests see
    // its reference on the graph and have their requests go through it. A change to S_OK would
    // fail every test of this fixture.
    void Attach(FakeGraph& g) { EXPECT_EQ(plugin->SetFilterGraph(&g, 0), E_NOTIMPL); }

    // Each tuner is allocated on its own, so the returned reference stays valid when the vector
    // grows and moves its pointers.
    SimTunerFilter& NewTuner(const std::vector<PinConfig>& pins, const std::string& name) {
        tuners_.push_back(std::make_unique<SimTunerFilter>(pins, name));
        return *tuners_.back();
    }
    // As with NewTuner, the reference outlasts later growth of the vector. The graph starts
    // without filters and is not attached to the plug-in.
    FakeGraph& NewGraph(const std::string& name) {
        graphs_.push_back(std::make_unique<FakeGraph>(name));
        return *graphs_.back();
    }
    // A graph with a tuner of the default layout in it, under the right name.
    FakeGraph& NewGraphWithTuner(const std::string& name, SimTunerFilter** added) {
        // The pointer handed back through added belongs to the fixture, so callers must not delete
        // it.
        SimTunerFilter& another = NewTuner({PinConfig{}}, name + "Tuner");
        FakeGraph& g = NewGraph(name);
        EXPECT_EQ(g.AddFilter(&another, kTunerName), S_OK);
        *added = &another;
        return g;
    }

    // A tune request that the plug-in accepts, leaving polarisation and band
    // as those of the last accepted request (a universal LNB).
    void AcceptTune(Polarisation polarisation, LONG frequency) {
        // The request lives only for this call. Balanced() is therefore asked before it goes, to
        // show that the plug-in kept no reference to any of its parts. The tune also sends blocks
        // of its own, so callers clear the driver's record before checking a later request.
        sim::HostTuneRequest request;
        request.Set(frequency, 27500000, polarisation, 9750000, 10600000, 0, 0, 0);
        EXPECT_EQ(plugin->Tune(&request.request), S_OK);
        EXPECT_TRUE(request.Balanced());
    }

    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // plug-in is created and remains until after it is gone.
    support::TestDataFolder data;
    // Tuners before graphs: a graph lets go of its filters when it goes.
    std::vector<std::unique_ptr<SimTunerFilter>> tuners_;
    std::vector<std::unique_ptr<FakeGraph>> graphs_;
    SimTunerFilter tuner;
    FakeGraph graph;
    // Declared after the graphs and tuners, so these pointers are destroyed before them even if
    // TearDown did not empty them.
    ComPtr<IBDAPlugin> plugin;
    ComPtr<IDiseqcControl> diseqc;
};

// ---------------------------------------------------------------------------
// Request blocks: one case per request, the bytes the driver must see
// ---------------------------------------------------------------------------

struct RequestCase {
    // Becomes part of the test's name, so it must be unique in the list and hold only letters,
    // digits and underscores.
    std::string name;
    Polarisation polarisation;  // of an accepted tune first; NOT_SET: no tune
    // Receives both interfaces so that a case can be a tune as well as a DiSEqC request. Each
    // closure uses the one it needs and ignores the other.
    std::function<HRESULT(IBDAPlugin*, IDiseqcControl*)> request;
    HRESULT result;
    // In the order of sending. A single call may send several blocks, as the tune case does with
    // its value request and its input selection.
    Images sent;                        // empty: nothing reaches the driver
    LONG frequency = kHighBandCarrier;  // of the accepted tune
};

// GoogleTest finds this overload through the argument's namespace. Without it a failing case would
// be printed as raw bytes instead of its name.
void PrintTo(const RequestCase& c, std::ostream* os) { *os << c.name; }

// Type and value are captured by copy, since the closure runs long after this function has
// returned.
std::function<HRESULT(IBDAPlugin*, IDiseqcControl*)> Switch(ULONG type, ULONG value) {
    return [type, value](IBDAPlugin*, IDiseqcControl* c) { return c->SetSwitch(type, value); };
}

std::function<HRESULT(IBDAPlugin*, IDiseqcControl*)> Message(std::vector<BYTE> bytes,
                                                             ULONG trailing1 = 0,
                                                             ULONG trailing2 = 0) {
    // The bytes are copied into the closure, so they last as long as the case that holds it.
    return [bytes, trailing1, trailing2](IBDAPlugin*, IDiseqcControl* c) {
        // A valid address also for no bytes at all.
        const BYTE* start = bytes.empty() ? kHalt : bytes.data();
        // An empty vector may give a null data pointer, and the plug-in refuses null with
        // E_INVALIDARG. With the substitute address the case of length 0 reaches the driver and
        // tests the length alone.
        return c->SendDiseqcMessage(start, static_cast<ULONG>(bytes.size()), trailing1, trailing2);
    };
}

// Counts up from 1, so for the lengths used here no byte is 0 and a byte that was not copied
// stands out from the zeros around it. Pattern(151) ends with 0x97, the same number as its length
// byte.
std::vector<BYTE> Pattern(size_t length) {
    std::vector<BYTE> bytes(length);
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<BYTE>(i + 1);
    return bytes;
}

std::vector<RequestCase> RequestCases() {
    const Polarisation none = BDA_POLARISATION_NOT_SET;
    // A raw message starts at offset 0, its length goes into byte 151, and byte 172 is 3. So 151
    // bytes fill offsets 0 to 150 exactly, while a 152nd would land on the length byte and is
    // refused. A switch value is cut to its low 8 bits: 0x1FF arrives as 0xFF.
    std::vector<RequestCase> cases = {
        // A tune's first block is the value request with 1; then the input,
        // since nothing was selected before.
        {"ValueRequestOfATune",
         none,
         [](IBDAPlugin* p, IDiseqcControl*) {
             // The request is used with its default contents and is gone when the lambda returns,
             // so the plug-in must not keep a pointer into it.
             sim::HostTuneRequest request;
             return p->Tune(&request.request);
         },
         S_OK,
         {sim::BlockImage({{184, {0x01}}}), sim::BlockImage({{172, {2}}, {177, {2}}})}},
        {"Type0IgnoresTheValue", none, Switch(0, 0x1234), S_OK, {sim::SwitchImage(0, 2)}},
        {"Type1Value1", none, Switch(1, 1), S_OK, {sim::SwitchImage(1, 2)}},
        {"Type1ValueLow8Bits", none, Switch(1, 0x1FF), S_OK, {sim::SwitchImage(0xFF, 2)}},
        {"Type2Value1", none, Switch(2, 1), S_OK, {sim::SwitchImage(0, 1)}},
        {"Type2ValueLow8Bits", none, Switch(2, 0x1FF), S_OK, {sim::SwitchImage(0, 0xFF)}},
        {"Type4", none, Switch(4, 0), E_FAIL, {}},
        {"TypeMinus1", none, Switch(static_cast<ULONG>(-1), 0), E_FAIL, {}},
        {"Type4AfterVerticalTune", BDA_POLARISATION_LINEAR_V, Switch(4, 1), E_FAIL, {}},
        {"RawLength0", none, Message({}), S_OK, {sim::BlockImage({{172, {3}}})}},
        {"RawLength3",
         none,
         Message({0xE0, 0x31, 0x60}),
         S_OK,
         {sim::BlockImage({{0, {0xE0, 0x31, 0x60}}, {151, {0x03}}, {172, {3}}})}},
        {"RawLength151",
         none,
         Message(Pattern(151)),
         S_OK,
         {sim::BlockImage({{0, Pattern(151)}, {151, {0x97}}, {172, {3}}})}},
        {"RawLength152Refused", none, Message(Pattern(152)), E_INVALIDARG, {}},
        {"RawTrailingArgumentsIgnored",
         none,
         Message({0xE0, 0x31, 0x60}, 0xFFFFFFFF, 7),
         S_OK,
         {sim::DiseqcImage({0xE0, 0x31, 0x60})}},
        {"RawNotFramedSentAsIs",
         none,
         Message({0x12, 0x34}),
         S_OK,
         {sim::DiseqcImage({0x12, 0x34})}},
    };

    // The committed switch: ports 0 to 3, then 4 and -1, which select no
    // port and send the plain 0xF0; polarisation (bit 1 horizontal) and band
    // (bit 0 high) come from the last accepted tune.
    struct Committed {
        // Appended to the port's name to form the case name, as in Type3PortMinus1VerticalLowBand.
        const char* name;
        Polarisation polarisation;
        LONG frequency;
        // The last byte of the message for each entry of ports, in the same order.
        BYTE bytes[6];
    };
    // The byte is 0xF0 + port * 4 + 2 for horizontal + 1 for the high band. Port 2 after a
    // horizontal high band tune gives 0xF0 + 8 + 2 + 1 = 0xFB. For the last two columns the byte
    // stays 0xF0 whatever was tuned, so an unknown port also drops the polarisation and band bits.
    const Committed committed[] = {
        {"NoTuneYet", none, 0, {0xF0, 0xF4, 0xF8, 0xFC, 0xF0, 0xF0}},
        {"HorizontalLowBand",
         BDA_POLARISATION_LINEAR_H,
         kLowBandCarrier,
         {0xF2, 0xF6, 0xFA, 0xFE, 0xF0, 0xF0}},
        {"HorizontalHighBand",
         BDA_POLARISATION_LINEAR_H,
         kHighBandCarrier,
         {0xF3, 0xF7, 0xFB, 0xFF, 0xF0, 0xF0}},
        {"VerticalLowBand",
         BDA_POLARISATION_LINEAR_V,
         kLowBandCarrier,
         {0xF0, 0xF4, 0xF8, 0xFC, 0xF0, 0xF0}},
        {"VerticalHighBand",
         BDA_POLARISATION_LINEAR_V,
         kHighBandCarrier,
         {0xF1, 0xF5, 0xF9, 0xFD, 0xF0, 0xF0}},
    };
    // This array, portNames and the bytes of each row are read with one index. A new port needs an
    // entry in all three and a larger bound in the loop below.
    const ULONG ports[] = {0, 1, 2, 3, 4, static_cast<ULONG>(-1)};
    const char* portNames[] = {"0", "1", "2", "3", "4", "Minus1"};
    for (const Committed& row : committed) {
        for (size_t i = 0; i < 6; ++i) {
            // Five rows by six ports add 30 cases. The row without a tune carries frequency 0,
            // which is not used, because the test skips the tune when the polarisation is not set.
            cases.push_back(
                {std::string("Type3Port") + portNames[i] + row.name,
                 row.polarisation,
                 Switch(3, ports[i]),
                 S_OK,
                 {sim::BlockImage(
                     {{0, {0xE0, 0x10, 0x38, row.bytes[i]}}, {151, {0x04}}, {172, {3}}})},
                 row.frequency});
        }
    }
    return cases;
}

// Takes the graph, tuner and plug-in from TunerControl, so every case starts with a new plug-in
// that remembers no earlier tune or switch.
class RequestBlocks : public TunerControl, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(RequestBlocks, ReachTheDriverByteForByte) {
    const RequestCase& c = GetParam();
    // The accepted tune leaves its polarisation and band in the plug-in. Its own blocks are then
    // cleared from the record, so that only those of the request under test are compared.
    if (c.polarisation != BDA_POLARISATION_NOT_SET) AcceptTune(c.polarisation, c.frequency);
    tuner.Driver().ClearCalls();

    // The result is compared exactly, so a refusal must carry its own code: E_FAIL for an unknown
    // switch type, E_INVALIDARG for a message that is too long.
    EXPECT_EQ(c.request(plugin.Get(), diseqc.Get()), c.result);
    ExpectSent(tuner.Driver(), c.sent);
    // At most the link is held afterwards, also where nothing was sent.
    EXPECT_EQ(tuner.Pin(0).RefCount(), 0);
    // Both 0 and 1 pass, because this test leaves open whether a refused request made the link
    // first. More than 1 would mean that a reference was taken and not given back.
    EXPECT_LE(tuner.Driver().RefCount(), 1);
}

// The lambda turns each case's name into the suffix of its test, which lets a single case be
// picked with a filter.
INSTANTIATE_TEST_SUITE_P(EveryRequest, RequestBlocks, ::testing::ValuesIn(RequestCases()),
                         [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// The sending steps
// ---------------------------------------------------------------------------

TEST_F(TunerControl, FailedSupportQuestionSendsNothing) {
    // Set once for the whole loop: ClearCalls empties the record but leaves the answer in place,
    // so every operation meets the same failure.
    tuner.Driver().SetResult("QuerySupported", kDriverFailure);
    for (const Operation& op : DriverOperations()) {
        tuner.Driver().ClearCalls();
        EXPECT_EQ(op.call(diseqc.Get()), kDriverFailure) << op.name;
        const std::vector<DriverCall> calls = tuner.Driver().Calls();
        // Exactly one call proves that Get was not tried after the refusal. The fatal form is
        // needed because calls[0] is read next.
        ASSERT_EQ(calls.size(), 1u) << op.name;
        EXPECT_EQ(calls[0].kind, DriverCall::Kind::QuerySupported) << op.name;
    }
}

TEST_F(TunerControl, SupportWordIsNotExamined) {
    // The question still succeeds, but the word it fills in claims no support at all. The plug-in
    // goes by the return code alone, so each request must still be sent.
    tuner.Driver().SetSupportWord(0);
    for (const Operation& op : DriverOperations()) {
        tuner.Driver().ClearCalls();
        EXPECT_EQ(op.call(diseqc.Get()), S_OK) << op.name;
        ExpectSent(tuner.Driver(), {op.image});
    }
}

TEST_F(TunerControl, FailedGetIsTheResultAfterTheBlockWasOffered) {
    // Here the support question succeeds and the second step fails. The failure must reach the
    // host unchanged, with no second attempt, hence exactly two calls below.
    tuner.Driver().SetResult("Get", kDriverFailure);
    for (const Operation& op : DriverOperations()) {
        tuner.Driver().ClearCalls();
        EXPECT_EQ(op.call(diseqc.Get()), kDriverFailure) << op.name;
        const std::vector<DriverCall> calls = tuner.Driver().Calls();
        ASSERT_EQ(calls.size(), 2u) << op.name;
        EXPECT_EQ(calls[1].result, kDriverFailure);
        // The block must be complete even though the driver refused it, which shows that the
        // failure came from the driver and not from a badly built request.
        EXPECT_TRUE(SameBlock(op.image, calls[1].block)) << op.name;
    }
}

// Whatever success the driver answers the request with is the host's
// answer; a success to the support question lets the request go on.
TEST_F(TunerControl, DriverSuccessCodesReachTheHostUnchanged) {
    std::vector<Operation> operations = DriverOperations();
    // Switch types 1 and 2 are added so that every type that sends a block is covered. Type 1 puts
    // the 9 in the first argument of the image, type 2 in the second.
    operations.push_back({"switch type 1", [](IDiseqcControl* c) { return c->SetSwitch(1, 9); },
                          sim::SwitchImage(9, 2)});
    operations.push_back({"switch type 2", [](IDiseqcControl* c) { return c->SetSwitch(2, 9); },
                          sim::SwitchImage(0, 9)});
    for (HRESULT code : {S_FALSE, kDriverSuccess}) {
        for (const Operation& op : operations) {
            SCOPED_TRACE(testing::Message() << op.name << ", code " << std::hex << code);
            // In this half Get answers with the code and the support question with its default.
            // Since the code comes from the request itself, the host must receive it as it is.
            tuner.Driver().SetResult("Get", code);
            tuner.Driver().ClearCalls();
            EXPECT_EQ(op.call(diseqc.Get()), code);
            ExpectSent(tuner.Driver(), {op.image});

            // Now the roles are swapped. The code must not leak into the result: Get answers S_OK,
            // and that is what the host hears.
            tuner.Driver().ClearResult("Get");
            tuner.Driver().SetResult("QuerySupported", code);
            tuner.Driver().ClearCalls();
            EXPECT_EQ(op.call(diseqc.Get()), S_OK);
            ExpectSent(tuner.Driver(), {op.image});
            // Without this the next operation would start with both answers changed, and its first
            // half would no longer test Get alone.
            tuner.Driver().ClearResult("QuerySupported");
        }
    }
}

// Success codes on the way to the pin still make the link.
TEST_F(TunerControl, SuccessCodesOnTheWayToThePinMakeTheLink) {
    // Each step of the search answers with a success code that is not S_OK: the graph, the pin
    // enumeration, the pin's direction and the query for the property set. Code that compared with
    // S_OK instead of using SUCCEEDED would stop at one of them.
    graph.SetResult("FindFilterByName", S_FALSE);
    tuner.SetResult("EnumPins", kDriverSuccess);
    tuner.Pin(0).SetResult("QueryDirection", S_FALSE);
    tuner.Pin(0).SetResult("QueryInterface", kDriverSuccess);
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    ExpectSent(tuner.Driver(), {sim::SwitchImage(0, 2)});
    // The one reference is the link to the driver. The filter, the enumerator and the pin must
    // have been released on the way, also after the unusual success codes.
    EXPECT_EQ(tuner.OutstandingReferences(), 1);
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 1);
}

// A switch request the driver accepts with another success code is
// accepted: the same tune again selects nothing.
TEST_F(TunerControl, ASwitchAcceptedWithAnotherSuccessCodeIsRemembered) {
    // The second round uses port 2 instead of port 1. With the same port the switch would already
    // be remembered from the first round, and its tune would send no switch message to check.
    for (HRESULT code : {S_FALSE, kDriverSuccess}) {
        SCOPED_TRACE(testing::Message() << std::hex << code);
        tuner.Driver().SetResult("Get", code);
        tuner.Driver().ClearCalls();
        sim::HostTuneRequest request;
        request.Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 3,
                    code == S_FALSE ? 1 : 2, 0);
        EXPECT_EQ(plugin->Tune(&request.request), S_OK);
        // Horizontal and high band (11,778 MHz on a universal LNB), port 1 or 2.
        const BYTE port = code == S_FALSE ? 0xF7 : 0xFB;
        ExpectSent(tuner.Driver(),
                   {sim::ValueImage(1), sim::DiseqcImage({0xE0, 0x10, 0x38, port})});
        // Only the second tune is looked at from here on. It sends the value request again but no
        // switch message, so the plug-in must have counted S_FALSE or the driver's own code as
        // acceptance.
        tuner.Driver().ClearCalls();
        EXPECT_EQ(plugin->Tune(&request.request), S_OK);
        ExpectSent(tuner.Driver(), {sim::ValueImage(1)});
        EXPECT_TRUE(request.Balanced());
    }
}

// The host's objects may answer with success codes other than S_OK; the
// tune goes through all the same.
TEST_F(TunerControl, HostSuccessCodesLetTheTuneGoThrough) {
    // Switch type 2 with value 5, so the expected switch block is SwitchImage(0, 5). That block
    // shows that the plug-in went on to select the input as usual.
    sim::HostTuneRequest request;
    request.Set(11778000, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000, 2, 5, 0);
    request.request.SetResult("get_Locator", S_FALSE);
    request.request.SetResult("get_Components", kDriverSuccess);
    // The locator's interface query and each property read from it answer S_FALSE, so a check
    // against S_OK at any of these steps would break the tune.
    for (const char* method :
         {"QueryInterface", "get_CarrierFrequency", "get_SymbolRate", "get_SignalPolarisation"}) {
        request.locator.SetResult(method, S_FALSE);
    }
    request.components.SetResult("get_Count", S_FALSE);
    request.components.SetResult("get_Item", kDriverSuccess);
    request.component.SetResult("QueryInterface", S_FALSE);
    request.component.SetResult("get_Property", kDriverSuccess);
    EXPECT_EQ(plugin->Tune(&request.request), S_OK);
    // The usual two blocks in the usual order. The odd success codes came from the host's objects
    // and not the driver, and the tune's result above is plain S_OK.
    ExpectSent(tuner.Driver(), {sim::ValueImage(1), sim::SwitchImage(0, 5)});
    EXPECT_TRUE(request.Balanced());
}

// A repeated SetSwitch is sent again in full, unlike a repeated tune, which leaves out a switch it
// already selected. The answer to the support question is not kept from one request to the next
// either.
TEST_F(TunerControl, SupportIsAskedBeforeEveryRequest) {
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    EXPECT_EQ(tuner.Driver().CallsOf("QuerySupported"), 2);
    EXPECT_EQ(tuner.Driver().CallsOf("Get"), 2);
    EXPECT_EQ(tuner.Driver().CallsOf("Set"), 0);
}

// ---------------------------------------------------------------------------
// The link: when it is made, to which pin, and what it holds
// ---------------------------------------------------------------------------

TEST_F(TunerControl, NoGraphMeansNoLinkAndNothingSent) {
    // A second plug-in that was given no graph, beside the fixture's own, which is attached and
    // serves the second half of the test.
    ComPtr<IBDAPlugin> unattached = support::CreatePlugin();
    ComPtr<IDiseqcControl> control = support::DiseqcOf(unattached.Get());
    ASSERT_TRUE(control);
    EXPECT_EQ(control->SetSwitch(0, 0), E_UNEXPECTED);
    EXPECT_EQ(control->SetSwitch(4, 0), E_UNEXPECTED);  // the link comes before the type
    EXPECT_EQ(control->SendDiseqcMessage(kHalt, 3, 0, 0), E_UNEXPECTED);
    // A null message is refused for its argument even without a graph, so that check comes before
    // the link. A valid message gets E_UNEXPECTED from the missing graph.
    EXPECT_EQ(control->SendDiseqcMessage(nullptr, 3, 0, 0), E_INVALIDARG);
    sim::HostTuneRequest request;
    EXPECT_EQ(unattached->Tune(&request.request), E_UNEXPECTED);
    EXPECT_TRUE(request.Balanced());

    // Detached: the same, and the link and the graph are let go.
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    EXPECT_EQ(tuner.OutstandingReferences(), 1);
    // As with attaching, E_NOTIMPL is the fixed answer although the work is done. The counts that
    // follow show that both the link and the graph were given back.
    EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    EXPECT_EQ(graph.RefCount(), 0);
    tuner.Driver().ClearCalls();
    EXPECT_EQ(diseqc->SetSwitch(0, 0), E_UNEXPECTED);
    EXPECT_EQ(diseqc->SendDiseqcMessage(kHalt, 3, 0, 0), E_UNEXPECTED);
    ExpectNothingSent(tuner.Driver());
    // The single search is the one made before detaching. Afterwards the plug-in must not ask the
    // old graph again, since it no longer holds a reference to it.
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 1);
}

TEST_F(TunerControl, NullMessageIsRefusedBeforeTheLink) {
    // Length 0 is included because a null pointer is refused even when there is nothing to read.
    // The same length with a valid address is accepted and sent.
    for (ULONG length : {0u, 3u, 500u}) {
        EXPECT_EQ(diseqc->SendDiseqcMessage(nullptr, length, 0, 0), E_INVALIDARG) << length;
    }
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 0);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
}

TEST_F(TunerControl, MissingTunerIsSearchedForAgainEachTime) {
    // The graph works but holds a filter under a different name, so the search itself fails. The
    // fixture's own tuner stays in the first graph and must not be found from here.
    FakeGraph& empty = NewGraph("EmptyGraph");
    SimTunerFilter& late = NewTuner({PinConfig{}}, "LateTuner");
    EXPECT_EQ(empty.AddFilter(&late, L"KRVCard DVBS BDA Tuner"), S_OK);  // not its name
    Attach(empty);

    for (const Operation& op : DriverOperations()) {
        EXPECT_EQ(op.call(diseqc.Get()), VFW_E_NOT_FOUND) << op.name;
    }
    // The type is looked at only once linked.
    EXPECT_EQ(diseqc->SetSwitch(4, 0), VFW_E_NOT_FOUND);
    EXPECT_EQ(diseqc->SetSwitch(static_cast<ULONG>(-1), 0), VFW_E_NOT_FOUND);
    // Four operations from the list and two switch requests make six searches. A failure is not
    // remembered, otherwise the tuner added below would stay unknown.
    EXPECT_EQ(empty.CallsOf("FindFilterByName"), 6);
    ExpectNothingSent(late.Driver());
    EXPECT_EQ(late.OutstandingReferences(), 0);

    // The tuner turns up: the next request finds it.
    SimTunerFilter& found = NewTuner({PinConfig{}}, "FoundTuner");
    ASSERT_EQ(empty.AddFilter(&found, kTunerName), S_OK);
    // The seventh search succeeds and makes the link, and only then is type 4 refused with E_FAIL.
    // The next request uses that link, so the count stays at 7.
    EXPECT_EQ(diseqc->SetSwitch(4, 0), E_FAIL);
    EXPECT_EQ(diseqc->SetSwitch(2, 7), S_OK);
    ExpectSent(found.Driver(), {sim::SwitchImage(0, 7)});
    EXPECT_EQ(empty.CallsOf("FindFilterByName"), 7);
}

TEST_F(TunerControl, GraphAnsweringWithoutAFilterIsNoLink) {
    sim::CallJournal& journal = sim::CallJournal::Instance();
    // Calls made during SetUp may already be in the journal. Emptying it makes the next recorded
    // call number 0, the one that NullOutCall changes.
    journal.Reset();
    journal.NullOutCall(0);  // the first call is the graph's search
    // The search reports success but hands out no filter. The plug-in must not use the null
    // pointer. It answers S_OK although nothing was sent, so this result alone does not tell the
    // host that a driver was reached.
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    ASSERT_EQ(journal.Calls().at(0), "Graph.FindFilterByName");
    ExpectNothingSent(tuner.Driver());
    EXPECT_EQ(tuner.OutstandingReferences(), 0);

    // The empty answer was not taken for a link: the second request searches again, now gets the
    // filter and sends its block. That makes two searches in all.
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    ExpectSent(tuner.Driver(), {sim::SwitchImage(0, 2)});
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 2);
}

TEST_F(TunerControl, LinkIsMadeOnceAndKeptAcrossGraphs) {
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 0);  // not when attached
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    EXPECT_EQ(diseqc->SendDiseqcMessage(kHalt, 3, 0, 0), S_OK);
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 1);
    // Only the driver's interface is held between requests. The pin and the filter were needed to
    // reach it and are released as soon as the link is made.
    EXPECT_EQ(tuner.Driver().RefCount(), 1);
    EXPECT_EQ(tuner.Pin(0).RefCount(), 0);
    EXPECT_EQ(tuner.RefCount(), 1);  // the graph's own

    SimTunerFilter* second = nullptr;
    FakeGraph& other = NewGraphWithTuner("OtherGraph", &second);
    // The new graph is attached without a detach in between. This swaps the graph but leaves the
    // link alone, so the request below still reaches the first tuner and the new graph is not
    // searched.
    Attach(other);
    EXPECT_EQ(graph.RefCount(), 0);  // the first graph is let go
    EXPECT_EQ(other.RefCount(), 1);
    tuner.Driver().ClearCalls();
    EXPECT_EQ(diseqc->SetSwitch(1, 3), S_OK);
    ExpectSent(tuner.Driver(), {sim::SwitchImage(3, 2)});
    ExpectNothingSent(second->Driver());
    EXPECT_EQ(other.CallsOf("FindFilterByName"), 0);
    EXPECT_EQ(graph.CallsOf("FindFilterByName"), 1);
}

TEST_F(TunerControl, DetachedThenAttachedLinksInTheNewGraph) {
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    // Unlike attaching another graph, an explicit release also drops the link. That is why the
    // next request has to search and ends at the second tuner.
    EXPECT_EQ(plugin->ReleaseFilterGraph(), E_NOTIMPL);
    // The link goes before the graph does.
    EXPECT_LT(tuner.Driver().LastReleaseOrder(), graph.LastReleaseOrder());

    SimTunerFilter* second = nullptr;
    FakeGraph& other = NewGraphWithTuner("OtherGraph", &second);
    Attach(other);
    tuner.Driver().ClearCalls();
    // Port 2 without any tune gives 0xF0 + 2 * 4 = 0xF8.
    EXPECT_EQ(diseqc->SetSwitch(3, 2), S_OK);
    ExpectSent(second->Driver(), {sim::DiseqcImage({0xE0, 0x10, 0x38, 0xF8})});
    ExpectNothingSent(tuner.Driver());
    EXPECT_EQ(other.CallsOf("FindFilterByName"), 1);
    EXPECT_EQ(second->OutstandingReferences(), 1);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
}

// The order is the reverse of ReleaseFilterGraph, which lets go of the link first. Both orders are
// fixed by a test, so sharing one clean-up path between them would make one of the two fail.
TEST_F(TunerControl, DestructionReleasesTheGraphThenTheLinkOnce) {
    EXPECT_EQ(diseqc->SetSwitch(0, 0), S_OK);
    ASSERT_EQ(graph.RefCount(), 1);
    ASSERT_EQ(tuner.Driver().RefCount(), 1);
    // The last pointer destroys the plug-in here instead of in TearDown, so the counts and release
    // orders can be read while the fakes still exist.
    diseqc.Reset();
    plugin.Reset();
    EXPECT_EQ(graph.RefCount(), 0);
    EXPECT_EQ(tuner.Driver().RefCount(), 0);
    EXPECT_LT(graph.LastReleaseOrder(), tuner.Driver().LastReleaseOrder());
}

// ---------------------------------------------------------------------------
// Pin search: layouts of the tuner filter
// ---------------------------------------------------------------------------

struct LayoutCase {
    std::string name;
    std::vector<PinConfig> pins;
    // What the enumerator answers once its pins are used up. S_FALSE is the normal end, and a
    // failure code tests that the search treats it as an end too.
    HRESULT enumeratorEnd;
    int failingDirectionPin;  // this pin's QueryDirection fails (-1: none)
    HRESULT enumPinsResult;   // EnumPins answers this failure (S_OK: works)
    // Expected from both switch requests, so a failed link must give the same code when it is
    // tried again.
    HRESULT linkResult;
    int linkedPin;     // whose driver gets the block (-1: none)
    int untouchedPin;  // a pin the search never reaches (-1: none)
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

// The fields are the direction, whether the pin offers the driver's property set, and the pin's
// name.
const PinConfig kOutput{PINDIR_OUTPUT, true, L"Transport"};
const PinConfig kInput{PINDIR_INPUT, true, L"Antenna"};
// An input pin whose query for the property set fails, used to show that the search does not pass
// on to a later input.
const PinConfig kBareInput{PINDIR_INPUT, false, L"Antenna"};

// The first pin that reports itself as an input decides the result. If it lacks the property set
// the answer is E_NOINTERFACE, even with a usable input behind it. A pin whose direction cannot be
// read is skipped, and an enumerator that fails after the outputs still gives E_FAIL, not its own
// code.
std::vector<LayoutCase> LayoutCases() {
    return {
        {"InputOnly", {kInput}, S_FALSE, -1, S_OK, S_OK, 0, -1},
        {"OutputPinFirstIsSkipped", {kOutput, kInput}, S_FALSE, -1, S_OK, S_OK, 1, -1},
        {"OnlySecondInputHasThePropertySet",
         {kBareInput, kInput},
         S_FALSE,
         -1,
         S_OK,
         E_NOINTERFACE,
         -1,
         1},
        {"OutputPinsOnly", {kOutput, kOutput}, S_FALSE, -1, S_OK, E_FAIL, -1, -1},
        {"NoPins", {}, S_FALSE, -1, S_OK, E_FAIL, -1, -1},
        {"EnumeratorEndsWithAFailure", {kOutput}, E_OUTOFMEMORY, -1, S_OK, E_FAIL, -1, -1},
        {"EnumeratorFailureAfterTheInput", {kInput}, E_OUTOFMEMORY, -1, S_OK, S_OK, 0, -1},
        {"PinWithoutADirectionMatchesNone", {kInput, kInput}, S_FALSE, 0, S_OK, S_OK, 1, -1},
        {"EnumPinsFails", {kInput}, S_FALSE, -1, kDriverFailure, kDriverFailure, -1, 0},
    };
}

class PinLayouts : public TunerControl, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(PinLayouts, LinkTheFirstInputPin) {
    const LayoutCase& c = GetParam();
    // The filter is prepared completely before its graph is attached, though no pin is looked at
    // until the first request.
    SimTunerFilter& layout = NewTuner(c.pins, "LayoutTuner");
    if (c.failingDirectionPin >= 0)
        layout.Pin(c.failingDirectionPin).SetResult("QueryDirection", E_FAIL);
    if (FAILED(c.enumPinsResult)) layout.SetResult("EnumPins", c.enumPinsResult);
    layout.SetEnumeratorEnd(c.enumeratorEnd);
    FakeGraph& g = NewGraph("LayoutGraph");
    ASSERT_EQ(g.AddFilter(&layout, kTunerName), S_OK);
    Attach(g);

    EXPECT_EQ(diseqc->SetSwitch(0, 0), c.linkResult);
    // A second request is what tells a kept link from a new one. A good layout needs one search
    // for both, a bad one needs a search for each.
    EXPECT_EQ(diseqc->SetSwitch(1, 1), c.linkResult);
    // A failed link is tried again; a made one is kept.
    EXPECT_EQ(g.CallsOf("FindFilterByName"), SUCCEEDED(c.linkResult) ? 1 : 2);
    EXPECT_EQ(layout.RefCount(), 1);
    // A failed search must leave nothing behind, neither the pin it looked at nor the enumerator.
    // A successful one leaves just the driver's interface.
    EXPECT_EQ(layout.OutstandingReferences(), c.linkedPin >= 0 ? 1 : 0);
    for (size_t i = 0; i < layout.PinCount(); ++i) {
        EXPECT_EQ(layout.Pin(i).RefCount(), 0) << "pin " << i;
        // Every pin is checked, so a block that went to the wrong input is reported even when the
        // result code was right.
        if (static_cast<int>(i) == c.linkedPin) {
            ExpectSent(layout.Pin(i).Driver(), {sim::SwitchImage(0, 2), sim::SwitchImage(1, 2)});
        } else {
            ExpectNothingSent(layout.Pin(i).Driver());
        }
    }
    // Neither its direction nor its interface may be asked for, which proves that the search
    // stopped earlier and did not merely prefer another pin.
    if (c.untouchedPin >= 0) {
        EXPECT_EQ(layout.Pin(c.untouchedPin).CallsOf("QueryDirection"), 0);
        EXPECT_EQ(layout.Pin(c.untouchedPin).CallsOf("QueryInterface"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(TunerFilters, PinLayouts, ::testing::ValuesIn(LayoutCases()),
                         [](const auto& test) { return test.param.name; });

// ---------------------------------------------------------------------------
// Every operation that needs the driver, with every answer on the way to it
// ---------------------------------------------------------------------------

struct DriverNeed {
    const char* name;
    std::function<HRESULT(IBDAPlugin*, IDiseqcControl*)> call;
    bool reportsDriver;  // the driver's own answers reach the host (not for Tune)
};

// What stands between the plug-in and the driver, and what the host hears.
struct Route {
    const char* name;
    std::vector<PinConfig> pins;
    // Called after the filter has joined the graph and before the plug-in exists, so it can remove
    // the filter again or set the answers of graph, pin and driver.
    std::function<void(FakeGraph&, SimTunerFilter&)> set;  // may be empty
    bool attached;
    bool firstCallGivesNothing;  // the graph's search succeeds without a filter
    HRESULT result;
    bool beforeTheDriver;  // answered on the way: Tune answers it too
    // True also where the driver then failed the call. It says that Get was reached, not that it
    // succeeded.
    bool offered;          // the driver's Get had the block
};

// Seven operations by eleven routes. There is no fixture, because each pair needs a new tuner,
// graph and plug-in, so that no link or remembered switch carries over.
TEST(DriverRoute, EveryOperationThatNeedsTheDriverAnswersEachCodeOnTheWay) {
    // Differs from kDriverFailure, so the result shows whether the code came from the filter and
    // its pins or from the driver and the graph.
    const HRESULT kPinFailure = HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    const DriverNeed needs[] = {
        {"Tune",
         [](IBDAPlugin* p, IDiseqcControl*) {
             sim::HostTuneRequest request;
             request.Set(kHighBandCarrier, 27500000, BDA_POLARISATION_LINEAR_H, 9750000, 10600000,
                         3, 1, 1);
             // The result is kept so that the request's references can be checked after the tune
             // and before the request goes out of scope.
             const HRESULT hr = p->Tune(&request.request);
             EXPECT_TRUE(request.Balanced());
             return hr;
         },
         false},
        {"SetSwitch", [](IBDAPlugin*, IDiseqcControl* c) { return c->SetSwitch(3, 1); }, true},
        {"SendDiseqcMessage",
         [](IBDAPlugin*, IDiseqcControl* c) { return c->SendDiseqcMessage(kHalt, 3, 0, 0); }, true},
        {"PositionerCommand",
         [](IBDAPlugin*, IDiseqcControl* c) { return c->PositionerCommand(8, 5, 0); }, true},
        {"GotoPosition", [](IBDAPlugin*, IDiseqcControl* c) { return c->GotoPosition(1); }, true},
        {"GotoPositionByName",
         [](IBDAPlugin*, IDiseqcControl* c) { return c->GotoPositionByName("Astra"); }, true},
        {"StorePosition", [](IBDAPlugin*, IDiseqcControl* c) { return c->StorePosition("Astra"); },
         true},
    };
    // Ordered along the way to the driver: first the graph, then the filter, its pins, the support
    // question and finally Get. An empty set leaves the graph and tuner as they were built.
    const Route routes[] = {
        {"no graph", {kInput}, {}, false, false, E_UNEXPECTED, true, false},
        {"no filter of the tuner's name",
         {kInput},
         [](FakeGraph& g, SimTunerFilter& t) { g.RemoveFilter(&t); },
         true,
         false,
         VFW_E_NOT_FOUND,
         true,
         false},
        {"the graph's own failure",
         {kInput},
         [](FakeGraph& g, SimTunerFilter&) { g.SetResult("FindFilterByName", kDriverFailure); },
         true,
         false,
         kDriverFailure,
         true,
         false},
        {"EnumPins fails",
         {kInput},
         [kPinFailure](FakeGraph&, SimTunerFilter& t) { t.SetResult("EnumPins", kPinFailure); },
         true,
         false,
         kPinFailure,
         true,
         false},
        {"no input pin", {kOutput}, {}, true, false, E_FAIL, true, false},
        {"first input pin without the property set",
         {kBareInput, kInput},
         {},
         true,
         false,
         E_NOINTERFACE,
         true,
         false},
        {"the pin's own failure",
         {kInput},
         [kPinFailure](FakeGraph&, SimTunerFilter& t) {
             t.Pin(0).SetResult("QueryInterface", kPinFailure);
         },
         true,
         false,
         kPinFailure,
         true,
         false},
        {"the graph answers success without a filter", {kInput}, {}, true, true, S_OK, true, false},
        {"QuerySupported fails",
         {kInput},
         [](FakeGraph&, SimTunerFilter& t) {
             t.Driver().SetResult("QuerySupported", kDriverFailure);
         },
         true,
         false,
         kDriverFailure,
         false,
         false},
        {"Get fails",
         {kInput},
         [](FakeGraph&, SimTunerFilter& t) { t.Driver().SetResult("Get", kDriverFailure); },
         true,
         false,
         kDriverFailure,
         false,
         true},
        {"Get answers its own success",
         {kInput},
         [](FakeGraph&, SimTunerFilter& t) { t.Driver().SetResult("Get", kDriverSuccess); },
         true,
         false,
         kDriverSuccess,
         false,
         true},
    };
    support::TestDataFolder data;
    // Position 1 is named Astra, so the calls by number and by name both find an entry. Without
    // one they could fail before reaching the driver.
    data.Write(contract::kPositionFile, "[Position]\r\n0=1\r\n1=Astra,1\r\n");
    sim::CallJournal& journal = sim::CallJournal::Instance();
    for (const DriverNeed& need : needs) {
        for (const Route& route : routes) {
            SCOPED_TRACE(testing::Message() << need.name << ", " << route.name);
            // Declared before the graph and the plug-in so that it is destroyed after them, also
            // when an ASSERT leaves the test early.
            SimTunerFilter tuner(route.pins);
            FakeGraph graph;
            ASSERT_EQ(graph.AddFilter(&tuner, kTunerName), S_OK);
            if (route.set) route.set(graph, tuner);
            ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
            ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
            ASSERT_TRUE(diseqc);
            if (route.attached) {
                EXPECT_EQ(plugin->SetFilterGraph(&graph, 0), E_NOTIMPL);
            }
            // Emptied after attaching, so that call 0 is the first one the operation itself makes.
            journal.Reset();
            if (route.firstCallGivesNothing) journal.NullOutCall(0);

            // Tune passes on what stops it before the driver but not the driver's own answers.
            // With a failing Get, Tune is expected to give S_OK while SetSwitch gives
            // kDriverFailure. With no graph both give E_UNEXPECTED.
            const HRESULT expected =
                need.reportsDriver || route.beforeTheDriver ? route.result : S_OK;
            EXPECT_EQ(need.call(plugin.Get(), diseqc.Get()), expected);
            // Confirms that the changed call really was the search. This holds for Tune as well,
            // so no other recorded call may come before the link.
            if (route.firstCallGivesNothing) {
                EXPECT_EQ(journal.Calls().at(0), "Graph.FindFilterByName");
            }
            EXPECT_EQ(tuner.Driver().CallsOf("Get") > 0, route.offered);

            // The plug-in goes before the counts are read. A route that broke off halfway must
            // have released everything it had picked up by then.
            diseqc.Reset();
            plugin.Reset();
            EXPECT_EQ(graph.RefCount(), 0);
            EXPECT_EQ(tuner.OutstandingReferences(), 0);
        }
    }
}

// ---------------------------------------------------------------------------
// The platform's own filter graph
// ---------------------------------------------------------------------------

class WineGraph : public ::testing::Test {
protected:
    void SetUp() override {
        // SUCCEEDED is used because CoInitializeEx answers S_FALSE when COM is already set up on
        // this thread. That counts as success too and needs its own CoUninitialize.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        ASSERT_EQ(
            CoCreateInstance(kCLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph,
                             reinterpret_cast<void**>(graph.GetAddressOf())),
            S_OK);
        plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        diseqc = support::DiseqcOf(plugin.Get());
    }

    void TearDown() override {
        diseqc.Reset();
        plugin.Reset();
        // Null if SetUp failed to create the graph. The comparison needs the count that Attach
        // stored, so every test of this fixture has to call Attach.
        if (graph) {
            EXPECT_EQ(support::RefCountOf(graph.Get()), graphCount);
        }
        graph.Reset();
        // Wine's graph has let go of the filter, and the plug-in of its pin.
        EXPECT_EQ(tuner.RefCount(), 0);
        EXPECT_EQ(tuner.Graph(), nullptr);
        EXPECT_EQ(tuner.OutstandingReferences(), 0);
        // Comes last, after the plug-in and the graph are gone, since COM objects must be released
        // before COM is closed.
        CoUninitialize();
    }

    void Attach() {
        // Taken before the plug-in gets the graph, so it does not include the plug-in's own
        // reference. TearDown expects to find the same number again.
        graphCount = support::RefCountOf(graph.Get());
        EXPECT_EQ(plugin->SetFilterGraph(graph.Get(), 0), E_NOTIMPL);
    }

    support::TestDataFolder data;
    // The output comes first and the input second, so the link must go to pin 1. The filter is
    // declared before the graph and so outlives it.
    SimTunerFilter tuner{std::vector<PinConfig>{kOutput, kInput}};
    ComPtr<IFilterGraph> graph;
    ULONG graphCount = 0;
    ComPtr<IBDAPlugin> plugin;
    ComPtr<IDiseqcControl> diseqc;
};

TEST_F(WineGraph, FindsTheTunerByItsName) {
    ASSERT_EQ(graph->AddFilter(&tuner, kTunerName), S_OK);
    // The name the graph passed when the filter joined. Checking it first separates a wrong name
    // at joining from a failing search.
    EXPECT_EQ(tuner.JoinedName(), kTunerName);
    Attach();
    EXPECT_EQ(diseqc->SetSwitch(3, 2), S_OK);
    EXPECT_EQ(diseqc->SendDiseqcMessage(kHalt, 3, 0, 0), S_OK);
    ExpectSent(tuner.Pin(1).Driver(),
               {sim::DiseqcImage({0xE0, 0x10, 0x38, 0xF8}), sim::DiseqcImage({0xE0, 0x31, 0x60})});
    // One reference after two requests: the link is kept and used again, just as with the
    // simulated graph, and neither pin is held.
    EXPECT_EQ(tuner.Pin(1).Driver().RefCount(), 1);
    EXPECT_EQ(tuner.Pin(0).RefCount(), 0);
    EXPECT_EQ(tuner.Pin(1).RefCount(), 0);
}

TEST_F(WineGraph, AnotherNameIsNoTuner) {
    ASSERT_EQ(graph->AddFilter(&tuner, L"KRVCard DVBS BDA Tuner/Demod 2"), S_OK);
    Attach();
    EXPECT_EQ(diseqc->SetSwitch(0, 0), VFW_E_NOT_FOUND);
    // Type 4 would give E_FAIL once linked. VFW_E_NOT_FOUND shows that the search comes before the
    // look at the type with this graph too.
    EXPECT_EQ(diseqc->SetSwitch(4, 0), VFW_E_NOT_FOUND);
    EXPECT_EQ(tuner.OutstandingReferences(), 0);
    ExpectNothingSent(tuner.Pin(1).Driver());
}

}  // namespace
