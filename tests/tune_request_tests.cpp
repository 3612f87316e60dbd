// Channel changes as the card's driver sees them: what each tune request
// sends (value request, dish input, dish move), where a broken request stops,
// and that every path lets go of what the host handed in.
#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "HostContract.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "PluginOnTuner.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using sim::CallJournal;
using support::ComPtr;

constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);  // no platform code: must pass through

constexpr LONG kFrequency = 11778000;  // above the universal LNB's switch point
constexpr LONG kSymbolRate = 27500000;
// Both oscillators are positive and differ, so the carrier decides the band: 11,778,000 lies above
// the 11,700,000 kHz switch point and gives the high band.
constexpr LONG kLowBand = 9750000;
constexpr LONG kHighBand = 10600000;
constexpr Polarisation kH = BDA_POLARISATION_LINEAR_H;
constexpr Polarisation kV = BDA_POLARISATION_LINEAR_V;

// Stored dish positions 5 and 7, so a request can drive the dish there.
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,5\r\n2=Hotbird,7\r\n";

// A block as its non-zero bytes ("offset=value"), so a mismatch reads plainly
// and any stray byte shows.
std::string Describe(const BYTE* bytes, size_t size) {
    // For bytes 00 05 00 E0 the text is 1=05 3=E0: zeros are left out, offsets are decimal and
    // values hex.
    std::string text;
    // Room for the longest item: a space, ten digits, an equals sign, two hex digits and the NUL
    // make 15.
    char item[16];
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == 0) continue;
        snprintf(item, sizeof item, "%s%u=%02X", text.empty() ? "" : " ", static_cast<unsigned>(i),
                 bytes[i]);
        text += item;
    }
    return text.empty() ? "(zero block)" : text;
}

std::string Describe(const std::vector<BYTE>& bytes) {
    return Describe(bytes.data(), bytes.size());
}

std::string ValueRequest() { return Describe(sim::ValueImage(1)); }

// Stands for the driver's own switch request with two selector bytes, which the tests expect for
// switch types 0 and 1 in place of a DiSEqC message. Where a tune chooses the first selector, the
// second stays 2.
std::string Selectors(BYTE selector1, BYTE selector2) {
    return Describe(sim::SwitchImage(selector1, selector2));
}

std::string Diseqc(const std::vector<BYTE>& message) { return Describe(sim::DiseqcImage(message)); }

// The DiSEqC 1.0 committed-switch message.
std::string Committed(BYTE switchByte) { return Diseqc({0xE0, 0x10, 0x38, switchByte}); }
// The Rig's request: port 1, horizontal, high band.
constexpr BYTE kPort1HorizontalHigh = 0xF7;
// The positioner message that drives the dish to a stored position.
std::string GotoStored(BYTE number) { return Diseqc({0xE0, 0x31, 0x6B, number}); }

using Blocks = std::vector<std::string>;

// Refuses: Get fails for every block of the request; Unsupported: the driver
// fails QuerySupported, so no block reaches it.
enum class DriverAnswer { Accepts, Refuses, Unsupported };

// One plug-in attached to a graph with the card's tuner, and one host request
// (horizontal, committed switch port 1, no motor).
class Rig : public support::PluginOnTuner {
public:
    // The base class writes the position file and makes the plug-in before this body runs, so the
    // stored positions are there from the start and the calls of that set-up are wiped from the
    // shared journal. An index found on one fresh rig therefore fits another that gets the same
    // request.
    explicit Rig(bool withTuner = true)
        : PluginOnTuner({{"MotorPosition.ini", kPositions}}, withTuner) {
        Request(kFrequency, kSymbolRate, kH, contract::kSwitchCommitted, 1, 0);
        // Journal numbers count from the first call of the first Tune.
        CallJournal::Instance().Reset();
    }

    // Changes what the host will ask for next and sends nothing; the tests call Tune separately.
    // The oscillators stay at the universal pair, so a test that needs others goes to Host().Set
    // directly.
    void Request(LONG frequency, LONG symbolRate, Polarisation polarisation, LONG switchType,
                 LONG lnbIndex, LONG motorPosition) {
        Host().Set(frequency, symbolRate, polarisation, kLowBand, kHighBand, switchType, lnbIndex,
                   motorPosition);
    }

    // The blocks offered to the driver since the last look, refused ones too.
    Blocks TakeOffered() {
        Blocks offered;
        for (const std::vector<BYTE>& bytes : Driver().OfferedBytes()) {
            offered.push_back(Describe(bytes.data(), bytes.size()));
        }
        // Clearing makes the next look start afresh; some tests call this just to throw away
        // blocks they don't check.
        Driver().ClearCalls();
        return offered;
    }

    // Selects the switch on the same object without a tune request, which shows what polarisation
    // and band the object remembers. The interface is let go on return, as the base class expects
    // a final count of 0.
    HRESULT DirectSetSwitch(ULONG switchType, ULONG value) {
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(Plugin());
        return diseqc ? diseqc->SetSwitch(switchType, value) : E_NOINTERFACE;
    }
};

// The journal number of the occurrence-th call named call during one
// complete first tune of a fresh rig (-1 when there is none).
int IndexOfCall(const std::string& call, int occurrence) {
    // The index is read off a real tune instead of being counted by hand, so it follows changes in
    // the order of calls. The dry run has a rig of its own because a completed tune leaves
    // memories that would change what the next one sends.
    Rig dryRun;
    EXPECT_EQ(dryRun.Tune(), S_OK);
    return CallJournal::Instance().IndexOf(call, occurrence);
}

// ---------------------------------------------------------------------------
// Before the request is read
// ---------------------------------------------------------------------------

TEST(TuneRequest, UnreadableRequestIsRefusedBeforeAnyLink) {
    Rig rig;
    EXPECT_EQ(rig.Tune(nullptr), E_POINTER);
    // Not null but still unreadable, because Windows maps nothing at the lowest addresses. The
    // plug-in must answer with E_POINTER rather than crash on it.
    EXPECT_EQ(rig.Tune(reinterpret_cast<ITuneRequest*>(static_cast<uintptr_t>(0x10))), E_POINTER);
    EXPECT_EQ(rig.Graph().CallsOf("FindFilterByName"), 0);
    EXPECT_TRUE(rig.Driver().Calls().empty());
    // The link is made by the next readable request.
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.Graph().CallsOf("FindFilterByName"), 1);
}

TEST(TuneRequest, FailedLinkAnswersWithoutReadingTheRequest) {
    {
        SCOPED_TRACE("no tuner filter in the graph");
        Rig rig(false);
        EXPECT_EQ(rig.Tune(), VFW_E_NOT_FOUND);
        for (const std::string& call : CallJournal::Instance().Calls()) {
            // rfind with start 0 matches at the beginning or nowhere, so this checks that the
            // call's name starts with "Graph." and that nothing on the request was called.
            EXPECT_EQ(call.rfind("Graph.", 0), 0u) << call;
        }
    }
    {
        SCOPED_TRACE("graph answers the name with no filter");
        Rig rig;
        CallJournal::Instance().NullOutCall(0);  // the graph's FindFilterByName
        // A lookup that succeeds without a filter is no error to the host: Tune answers S_OK, but
        // the request isn't read and the driver gets nothing.
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.Host().request.CallsOf("get_Locator"), 0);
        EXPECT_TRUE(rig.Driver().Calls().empty());
    }
}

// ---------------------------------------------------------------------------
// Where a broken request stops, and that it changes nothing it shouldn't
// ---------------------------------------------------------------------------

// How far a request got before it stopped.
enum class Reached { Nothing, ValueRequest, DishInput };

// One way a tune can go wrong. Occurrences count from 0 and follow the order in which properties
// are read: get_Property 0 to 4 are low frequency, high frequency, switch type, LNB index and
// motor position. So occurrence 3 fails after the value request has gone out, and occurrence 4
// after the dish input has been selected too.
struct BrokenRequest {
    const char* name;
    const char* call;  // journal name of the call that goes wrong
    int occurrence;    // which of its calls in one tune
    bool nullOut;      // succeeds without a pointer instead of failing with kFault
    HRESULT expected;
    Reached reached;
};

// GoogleTest finds this by name and prints the row's name in place of its raw bytes.
void PrintTo(const BrokenRequest& broken, std::ostream* out) { *out << broken.name; }

class TuneStops : public testing::TestWithParam<BrokenRequest> {};

TEST_P(TuneStops, WithItsCodeAndLeavesTheMemoriesAsTheyWere) {
    const BrokenRequest& broken = GetParam();
    // Found before the rig below is made, since building a rig resets the journal both share.
    const int index = IndexOfCall(broken.call, broken.occurrence);
    ASSERT_GE(index, 0) << broken.call << " is not made by a tune";

    Rig rig;
    if (broken.nullOut) {
        CallJournal::Instance().NullOutCall(index);
    } else {
        CallJournal::Instance().FailCall(index, kFault);
    }
    EXPECT_EQ(rig.Tune(), broken.expected);
    Blocks expected;
    if (broken.reached != Reached::Nothing) expected.push_back(ValueRequest());
    if (broken.reached == Reached::DishInput) expected.push_back(Committed(kPort1HorizontalHigh));
    EXPECT_EQ(rig.TakeOffered(), expected);

    // The same request again: the dish input is selected unless the broken
    // one already got it selected and remembered.
    CallJournal::Instance().Reset();
    EXPECT_EQ(rig.Tune(), S_OK);
    // A full tune follows. With the motor position at 0 there is no goto, so what differs is
    // whether the switch message is needed again, which tells whether the broken request left a
    // memory.
    expected = {ValueRequest()};
    if (broken.reached != Reached::DishInput) expected.push_back(Committed(kPort1HorizontalHigh));
    EXPECT_EQ(rig.TakeOffered(), expected);
}

// The expected codes show which failures pass through. Errors from the locator, from get_Item and
// from reading a property reach the host as they are, while a failing get_Components or get_Count
// becomes E_INVALIDARG. A call that succeeds without a pointer gives E_NOINTERFACE for a locator,
// E_INVALIDARG on the way to the property component and E_POINTER for a property. The LNB index is
// read after the value request is sent and the motor position after the switch, so rows for these
// two reach further than the rest.
INSTANTIATE_TEST_SUITE_P(
    TuneRequest, TuneStops,
    testing::Values(
        BrokenRequest{"LocatorFails", "Request.get_Locator", 0, false, kFault, Reached::Nothing},
        BrokenRequest{"NoLocator", "Request.get_Locator", 0, true, E_NOINTERFACE, Reached::Nothing},
        BrokenRequest{"SatelliteLocatorWithoutPointer", "Locator.QueryInterface", 0, true,
                      E_NOINTERFACE, Reached::Nothing},
        BrokenRequest{"CarrierFrequencyFails", "Locator.get_CarrierFrequency", 0, false, kFault,
                      Reached::Nothing},
        BrokenRequest{"ComponentsFail", "Request.get_Components", 0, false, E_INVALIDARG,
                      Reached::Nothing},
        BrokenRequest{"NoComponents", "Request.get_Components", 0, true, E_INVALIDARG,
                      Reached::Nothing},
        BrokenRequest{"CountFails", "Components.get_Count", 0, false, E_INVALIDARG,
                      Reached::Nothing},
        BrokenRequest{"ItemFails", "Components.get_Item", 0, false, kFault, Reached::Nothing},
        BrokenRequest{"NoItem", "Components.get_Item", 0, true, E_INVALIDARG, Reached::Nothing},
        BrokenRequest{"PropertiesWithoutPointer", "Component.QueryInterface", 0, true, E_INVALIDARG,
                      Reached::Nothing},
        BrokenRequest{"LowFrequencyLookupFails", "Component.get_Property", 0, false, kFault,
                      Reached::Nothing},
        BrokenRequest{"HighFrequencyLookupFails", "Component.get_Property", 1, false, kFault,
                      Reached::Nothing},
        BrokenRequest{"SwitchTypeLookupFails", "Component.get_Property", 2, false, kFault,
                      Reached::Nothing},
        BrokenRequest{"LnbIndexLookupFails", "Component.get_Property", 3, false, kFault,
                      Reached::ValueRequest},
        BrokenRequest{"MotorPositionLookupFails", "Component.get_Property", 4, false, kFault,
                      Reached::DishInput},
        BrokenRequest{"PropertyLookupWithoutObject", "Component.get_Property", 0, true, E_POINTER,
                      Reached::Nothing},
        BrokenRequest{"LowFrequencyValueFails", "Property[LNB.LowFrequency].get_Value", 0, false,
                      kFault, Reached::Nothing},
        BrokenRequest{"HighFrequencyValueFails", "Property[LNB.HighFrequency].get_Value", 0, false,
                      kFault, Reached::Nothing},
        BrokenRequest{"SwitchTypeValueFails", "Property[LNB.SwitchType].get_Value", 0, false,
                      kFault, Reached::Nothing},
        BrokenRequest{"LnbIndexValueFails", "Property[LNB.Index].get_Value", 0, false, kFault,
                      Reached::ValueRequest},
        BrokenRequest{"MotorPositionValueFails", "Property[Motor.Positon].get_Value", 0, false,
                      kFault, Reached::DishInput}),
    [](const testing::TestParamInfo<BrokenRequest>& row) { return std::string(row.param.name); });

TEST(TuneRequest, RequestsOfTheWrongShapeSendNothing) {
    // These outlive the rig and the requests that point to them, so their counts can be checked
    // after everything that might hold them is gone.
    sim::SimLocator plainLocator(false, "PlainLocator");
    sim::SimComponents emptyCollection("EmptyComponents");
    sim::SimPropertyComponent bareComponent(false, "BareComponent");
    sim::SimComponents bareFirst("BareFirstComponents");
    {
        Rig rig;
        sim::SimTuneRequest plain(&plainLocator, &rig.Host().components, "PlainRequest");
        sim::SimTuneRequest empty(&rig.Host().locator, &emptyCollection, "EmptyRequest");
        // The host's property component is there, but only second.
        bareFirst.Append(&bareComponent);
        bareFirst.Append(&rig.Host().component);
        sim::SimTuneRequest second(&rig.Host().locator, &bareFirst, "SecondRequest");

        EXPECT_EQ(rig.Tune(&plain), E_NOINTERFACE);
        EXPECT_EQ(rig.Tune(&empty), E_INVALIDARG);
        EXPECT_EQ(rig.Tune(&second), E_INVALIDARG);
        // One call on the first component and none on the second show that the search stops at the
        // first item, even if a later one would do.
        EXPECT_EQ(bareComponent.CallsOf("QueryInterface"), 1);
        EXPECT_EQ(rig.Host().component.CallsOf("QueryInterface"), 0);
        EXPECT_EQ(rig.TakeOffered(), Blocks{});
        for (const sim::FakeObject* fake : {static_cast<const sim::FakeObject*>(&plain),
                                            static_cast<const sim::FakeObject*>(&empty),
                                            static_cast<const sim::FakeObject*>(&second)}) {
            EXPECT_EQ(fake->RefCount(), 0) << fake->Name();
        }
    }
    EXPECT_EQ(plainLocator.RefCount(), 0);
    EXPECT_EQ(emptyCollection.RefCount(), 0);
    EXPECT_EQ(bareComponent.RefCount(), 0);
    EXPECT_EQ(bareFirst.RefCount(), 0);
}

TEST(TuneRequest, MissingMotorPositionFailsAfterTheDishInputWasSelectedAndRemembered) {
    Rig rig;
    rig.Host().component.Remove(contract::kMotorPosition);
    EXPECT_EQ(rig.Tune(), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(kPort1HorizontalHigh)}));
    // Order matters here: the motor position is asked for last, which is why its absence can't
    // hold back the switch.
    EXPECT_EQ(rig.Host().component.NamesAsked(),
              (std::vector<std::string>{contract::kLnbLowFrequency, contract::kLnbHighFrequency,
                                        contract::kLnbSwitchType, contract::kLnbIndex,
                                        contract::kMotorPosition}));

    rig.Host().component.SetInt(contract::kMotorPosition, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    // No switch message: the failed tune's selection counted, even though that tune ended in an
    // error.
    EXPECT_EQ(rig.TakeOffered(), Blocks{ValueRequest()});
}

// ---------------------------------------------------------------------------
// What the values read as
// ---------------------------------------------------------------------------

TEST(TuneRequest, ValuesOfAnotherTypeReadAsZero) {
    Rig rig;
    sim::SimPropertyComponent& values = rig.Host().component;
    VARIANT text;
    VariantInit(&text);
    V_VT(&text) = VT_BSTR;
    V_BSTR(&text) = SysAllocString(L"3");
    // If the text were converted, 3 would mean the committed switch, and a DiSEqC message would
    // appear instead of the selector request expected below.
    values.SetValue(contract::kLnbSwitchType, text);
    VariantClear(&text);
    VARIANT shortIndex;
    VariantInit(&shortIndex);
    V_VT(&shortIndex) = VT_I2;
    V_I2(&shortIndex) = 1;
    values.SetValue(contract::kLnbIndex, shortIndex);
    VARIANT unsignedMotor;
    VariantInit(&unsignedMotor);
    V_VT(&unsignedMotor) = VT_UI4;
    V_UI4(&unsignedMotor) = 5;
    // As wide as the signed 32-bit type that is read, but a different type tag, so it counts as 0.
    // Otherwise the stored position 5 would bring a goto.
    values.SetValue(contract::kMotorPosition, unsignedMotor);

    // Switch type 0 and index 0: the plain selector request.
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Selectors(0, 2)}));

    // The same as 32-bit integers 0, 0 changes nothing; the motor position was
    // read as 0 too (no goto above), so 7 is the first position named.
    rig.Request(kFrequency, kSymbolRate, kH, contract::kSwitchNone, 0, 7);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), GotoStored(7)}));
}

struct UnreadableChannelValue {
    // Pairs a failing read with the request that should look just like it afterwards. The symbol
    // rate counts as 0 and the polarisation as not set when their reads fail.
    const char* method;
    Polarisation polarisation;  // the request that reads like the failed one
    LONG symbolRate;
    BYTE switchByte;  // while the read fails (the locator says horizontal)
};

TEST(TuneRequest, UnreadableSymbolRateOrPolarisationDoesNotStopTheRequest) {
    const UnreadableChannelValue cases[] = {
        {"get_SymbolRate", kH, 0, kPort1HorizontalHigh},
        // Taken as "not set": no polarisation bit.
        {"get_SignalPolarisation", BDA_POLARISATION_NOT_SET, kSymbolRate, 0xF5},
    };
    // Three tunes per case: a good one to fill the memory, one with the failing read, and one
    // whose real values equal what the failure counted as. The last sends no switch message, which
    // proves the memory holds those substitutes and not the earlier values.
    for (const UnreadableChannelValue& unreadable : cases) {
        SCOPED_TRACE(unreadable.method);
        Rig rig;
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(kPort1HorizontalHigh)}));

        rig.Host().locator.SetResult(unreadable.method, kFault);
        // For the symbol rate the byte stays F7, yet the switch goes out again because 27,500,000
        // became 0. For the polarisation the byte falls from F7 to F5, as the 2 for horizontal is
        // missing while port 1 and high band remain.
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(unreadable.switchByte)}));

        // What was remembered is what the failed read counted as.
        rig.Host().locator.SetResult(unreadable.method, S_OK);
        rig.Request(kFrequency, unreadable.symbolRate, unreadable.polarisation,
                    contract::kSwitchCommitted, 1, 0);
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{ValueRequest()});
    }
}

TEST(TuneRequest, CommittedSwitchByteFollowsTheRequestBeingHandled) {
    Rig rig;
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(kPort1HorizontalHigh)}));

    // Horizontal to vertical: the right bit on the first try.
    rig.Request(kFrequency, kSymbolRate, kV, contract::kSwitchCommitted, 1, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF5)}));

    // A refused selection for horizontal low band is not remembered: the
    // same request selects again.
    rig.Driver().SetResult("Get", kFault);
    rig.Request(11362000, kSymbolRate, kH, contract::kSwitchCommitted, 1, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF6)}));
    rig.Driver().SetResult("Get", S_OK);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF6)}));
}

// The host's own SetSwitch selects a port for the channel being watched: the
// polarisation and band of the last tune's request, whatever the driver made
// of that tune's selection. Before any tune, no polarisation bit, low band.
TEST(TuneRequest, TheHostsSetSwitchFollowsTheChannelBeingWatched) {
    struct TuneStep {
        Polarisation polarisation;
        LONG frequency;
        DriverAnswer driver;
    };
    const TuneStep verticalLow = {kV, 11362000, DriverAnswer::Accepts};
    const TuneStep horizontalHigh = {kH, kFrequency, DriverAnswer::Accepts};
    const struct {
        const char* what;
        std::vector<TuneStep> tunes;
        BYTE switchByte;  // of SetSwitch(committed, port 2)
    } cases[] = {
        {"before any tune", {}, 0xF8},
        {"after an accepted selection", {horizontalHigh}, 0xFB},
        {"after a refused selection", {verticalLow, {kH, kFrequency, DriverAnswer::Refuses}}, 0xFB},
        {"after a refused one back", {horizontalHigh, {kV, 11362000, DriverAnswer::Refuses}}, 0xF8},
        {"after a selection the driver never had",
         {verticalLow, {kH, kFrequency, DriverAnswer::Unsupported}},
         0xFB},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        for (const TuneStep& tune : c.tunes) {
            rig.Request(tune.frequency, kSymbolRate, tune.polarisation, contract::kSwitchCommitted,
                        1, 0);
            rig.Driver().SetResult("Get", tune.driver == DriverAnswer::Refuses ? kFault : S_OK);
            rig.Driver().SetResult("QuerySupported",
                                   tune.driver == DriverAnswer::Unsupported ? kFault : S_OK);
            EXPECT_EQ(rig.Tune(), S_OK);
        }
        rig.Driver().SetResult("Get", S_OK);
        rig.Driver().SetResult("QuerySupported", S_OK);
        rig.TakeOffered();
        EXPECT_EQ(rig.DirectSetSwitch(contract::kSwitchCommitted, 2), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{Committed(c.switchByte)});
    }
}

// The committed-switch byte of a tune and of the host's own SetSwitch after
// it: bit 1 for horizontal and left-hand circular, bit 0 for the high band
// of an LNB with two oscillators from 11,700,000 kHz on.
struct SwitchByteCase {
    const char* what;
    Polarisation polarisation;
    LONG frequency;
    LONG lowFrequency;
    LONG highFrequency;
    // Port 2 adds 8 to F0. Horizontal or left-hand adds 2 and the high band 1, so the bytes range
    // from F8 to FB.
    BYTE switchByte;  // port 2
};

void PrintTo(const SwitchByteCase& c, std::ostream* out) { *out << c.what; }

class CommittedSwitchByte : public testing::TestWithParam<SwitchByteCase> {};

TEST_P(CommittedSwitchByte, CarriesPolarisationAndBandInTuneAndInTheHostsSetSwitch) {
    const SwitchByteCase& c = GetParam();
    Rig rig;
    rig.Host().Set(c.frequency, kSymbolRate, c.polarisation, c.lowFrequency, c.highFrequency,
                   contract::kSwitchCommitted, 2, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(c.switchByte)}));
    // The host's call names just the port, so the same byte can come out only if the object
    // remembered polarisation and band from the tune. The rig is new for each row, so nothing
    // older can supply them.
    EXPECT_EQ(rig.DirectSetSwitch(contract::kSwitchCommitted, 2), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{Committed(c.switchByte)});
}

// One carrier on either side of the 11,700,000 kHz switch point, so a row picks its band by
// choosing between them.
constexpr LONG kLow = 11362000;
constexpr LONG kHigh = 12188000;
constexpr Polarisation kNotSet = BDA_POLARISATION_NOT_SET;
constexpr Polarisation kNotDefined = BDA_POLARISATION_NOT_DEFINED;
constexpr Polarisation kL = BDA_POLARISATION_CIRCULAR_L;
constexpr Polarisation kR = BDA_POLARISATION_CIRCULAR_R;

// HorizontalHigh works out as F8 plus 2 plus 1, or FB, and VerticalLow as plain F8. The last four
// rows keep the high carrier but take away a usable pair of oscillators: one is 0 or negative, or
// both are equal. The band bit then stays clear and the byte is FA, so the high band needs two
// positive, different oscillators as well as a high enough carrier.
INSTANTIATE_TEST_SUITE_P(
    TuneRequest, CommittedSwitchByte,
    testing::Values(SwitchByteCase{"NotSetLow", kNotSet, kLow, kLowBand, kHighBand, 0xF8},
                    SwitchByteCase{"NotSetHigh", kNotSet, kHigh, kLowBand, kHighBand, 0xF9},
                    SwitchByteCase{"NotDefinedLow", kNotDefined, kLow, kLowBand, kHighBand, 0xF8},
                    SwitchByteCase{"NotDefinedHigh", kNotDefined, kHigh, kLowBand, kHighBand, 0xF9},
                    SwitchByteCase{"HorizontalLow", kH, kLow, kLowBand, kHighBand, 0xFA},
                    SwitchByteCase{"HorizontalHigh", kH, kHigh, kLowBand, kHighBand, 0xFB},
                    SwitchByteCase{"VerticalLow", kV, kLow, kLowBand, kHighBand, 0xF8},
                    SwitchByteCase{"VerticalHigh", kV, kHigh, kLowBand, kHighBand, 0xF9},
                    SwitchByteCase{"CircularLeftLow", kL, kLow, kLowBand, kHighBand, 0xFA},
                    SwitchByteCase{"CircularLeftHigh", kL, kHigh, kLowBand, kHighBand, 0xFB},
                    SwitchByteCase{"CircularRightLow", kR, kLow, kLowBand, kHighBand, 0xF8},
                    SwitchByteCase{"CircularRightHigh", kR, kHigh, kLowBand, kHighBand, 0xF9},
                    // The switch point itself belongs to the high band.
                    SwitchByteCase{"AtTheSwitchPoint", kH, 11700000, kLowBand, kHighBand, 0xFB},
                    SwitchByteCase{"JustBelowTheSwitchPoint", kH, 11699999, kLowBand, kHighBand,
                                   0xFA},
                    // One oscillator: there is no band to choose.
                    SwitchByteCase{"SingleOscillator", kH, kHigh, 10750000, 0, 0xFA},
                    SwitchByteCase{"NoLowOscillator", kH, kHigh, 0, kHighBand, 0xFA},
                    SwitchByteCase{"EqualOscillators", kH, kHigh, kHighBand, kHighBand, 0xFA},
                    SwitchByteCase{"NegativeOscillator", kH, kHigh, -1, kHighBand, 0xFA}),
    [](const testing::TestParamInfo<SwitchByteCase>& row) { return std::string(row.param.what); });

// ---------------------------------------------------------------------------
// Zap traffic: each request sends what its change needs and nothing else
// ---------------------------------------------------------------------------

// What the host asks for on one channel change.
struct Channel {
    // The order matches the arguments of Rig::Request, and the table below fills the fields by
    // position. In its rows switch type 3 gives the committed switch message and type 1 the
    // driver's selectors.
    LONG frequency;
    LONG symbolRate;
    Polarisation polarisation;
    LONG switchType;
    LONG lnbIndex;
    LONG motorPosition;
};

struct Zap {
    // Each step's offered blocks include those the driver refused. They are empty for an
    // unsupported step, where even the value request stays unsent.
    const char* change;
    Channel channel;
    DriverAnswer driver;
    Blocks offered;
};

struct ZapSequence {
    // Steps share one rig, so a step's expected blocks depend on those before it; a new sequence
    // starts with a fresh plug-in that remembers nothing.
    const char* name;
    std::vector<Zap> zaps;
};

// The sequences pin down what is remembered. A change in symbol rate alone selects the switch
// again, even with the same byte F4. Position 0 or -1 sends no goto, and 0 leaves the dish memory
// alone, so 7, 0, 7 sends one goto. A refused block clears the memory of what it aimed at: after
// port 2 is refused, returning to port 1 sends F7 again, since the equipment may have turned. A
// driver that fails QuerySupported never had the block, so the earlier memory still holds and
// going back sends the value request alone.
TEST(TuneRequest, EachChannelChangeSendsOnlyWhatItsChangeNeeds) {
    const std::string value = ValueRequest();
    constexpr LONG f1 = kFrequency, f2 = 11362000;  // high band, low band
    constexpr LONG s1 = kSymbolRate, s2 = 22000000;
    constexpr DriverAnswer ok = DriverAnswer::Accepts, refused = DriverAnswer::Refuses,
                           unsupported = DriverAnswer::Unsupported;
    // clang-format off
    const ZapSequence sequences[] = {
        {"channel changes", {
            {"first request, goto 5",    {f1, s1, kH, 3, 1, 5},  ok,
             {value, Committed(0xF7), GotoStored(5)}},
            {"same channel twice",       {f1, s1, kH, 3, 1, 5},  ok, {value}},
            {"polarisation only",        {f1, s1, kV, 3, 1, 5},  ok, {value, Committed(0xF5)}},
            {"frequency, to low band",   {f2, s1, kV, 3, 1, 5},  ok, {value, Committed(0xF4)}},
            {"symbol rate only",         {f2, s2, kV, 3, 1, 5},  ok, {value, Committed(0xF4)}},
            {"LNB index",                {f2, s2, kV, 3, 2, 5},  ok, {value, Committed(0xF8)}},
            {"switch type",              {f2, s2, kV, 1, 2, 5},  ok, {value, Selectors(2, 2)}},
            {"motor 5 to 7",             {f2, s2, kV, 1, 2, 7},  ok, {value, GotoStored(7)}},
            {"motor 7 to 0",             {f2, s2, kV, 1, 2, 0},  ok, {value}},
            {"motor 0 to 7, still at 7", {f2, s2, kV, 1, 2, 7},  ok, {value}},
            {"all back, dish to 5",      {f1, s1, kH, 3, 0, 5},  ok,
             {value, Committed(0xF3), GotoStored(5)}},
        }},
        {"first position -1", {
            {"first request, no motor",  {f1, s1, kH, 3, 1, -1}, ok, {value, Committed(0xF7)}},
            {"motor 5",                  {f1, s1, kH, 3, 1, 5},  ok, {value, GotoStored(5)}},
            {"motor 5 again",            {f1, s1, kH, 3, 1, 5},  ok, {value}},
        }},
        {"first position 0", {
            {"first request, no motor",  {f1, s1, kH, 3, 1, 0},  ok, {value, Committed(0xF7)}},
            {"motor 5, dish anywhere",   {f1, s1, kH, 3, 1, 5},  ok, {value, GotoStored(5)}},
            {"motor 7",                  {f1, s1, kH, 3, 1, 7},  ok, {value, GotoStored(7)}},
        }},
        {"failing switch retried", {
            {"switch refused",           {f1, s1, kH, 3, 1, 0},  refused, {value, Committed(0xF7)}},
            {"same request",             {f1, s1, kH, 3, 1, 0},  ok, {value, Committed(0xF7)}},
            {"same request, accepted",   {f1, s1, kH, 3, 1, 0},  ok, {value}},
        }},
        {"zap back after a refused switch", {
            {"port 1",                   {f1, s1, kH, 3, 1, 0},  ok, {value, Committed(0xF7)}},
            {"port 2 refused",           {f1, s1, kH, 3, 2, 0},  refused, {value, Committed(0xFB)}},
            {"port 1 again",             {f1, s1, kH, 3, 1, 0},  ok, {value, Committed(0xF7)}},
            {"port 1, in place",         {f1, s1, kH, 3, 1, 0},  ok, {value}},
        }},
        {"failing goto retried", {
            {"first request, goto 5",    {f1, s1, kH, 3, 1, 5},  ok,
             {value, Committed(0xF7), GotoStored(5)}},
            {"goto 7 refused",           {f1, s1, kH, 3, 1, 7},  refused, {value, GotoStored(7)}},
            {"motor 7 again",            {f1, s1, kH, 3, 1, 7},  ok, {value, GotoStored(7)}},
            {"motor 7, dish there",      {f1, s1, kH, 3, 1, 7},  ok, {value}},
        }},
        {"zap back after a refused goto", {
            {"first request, goto 5",    {f1, s1, kH, 3, 1, 5},  ok,
             {value, Committed(0xF7), GotoStored(5)}},
            {"goto 7 refused",           {f1, s1, kH, 3, 1, 7},  refused, {value, GotoStored(7)}},
            {"motor 5 again",            {f1, s1, kH, 3, 1, 5},  ok, {value, GotoStored(5)}},
            {"motor 5, dish there",      {f1, s1, kH, 3, 1, 5},  ok, {value}},
        }},
        {"nothing reached the driver", {
            {"first request, goto 5",    {f1, s1, kH, 3, 1, 5},  ok,
             {value, Committed(0xF7), GotoStored(5)}},
            {"port 2, goto 7 unsent",    {f1, s1, kH, 3, 2, 7},  unsupported, {}},
            {"back: all in place",       {f1, s1, kH, 3, 1, 5},  ok, {value}},
        }},
    };
    // clang-format on

    for (const ZapSequence& sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        Rig rig;
        for (const Zap& zap : sequence.zaps) {
            SCOPED_TRACE(zap.change);
            const Channel& channel = zap.channel;
            rig.Request(channel.frequency, channel.symbolRate, channel.polarisation,
                        channel.switchType, channel.lnbIndex, channel.motorPosition);
            // Both answers are set on every step, so a refusal lasts for one zap and doesn't leak
            // into the next.
            rig.Driver().SetResult("Get", zap.driver == DriverAnswer::Refuses ? kFault : S_OK);
            rig.Driver().SetResult("QuerySupported",
                                   zap.driver == DriverAnswer::Unsupported ? kFault : S_OK);
            EXPECT_EQ(rig.Tune(), S_OK);
            EXPECT_EQ(rig.TakeOffered(), zap.offered);
        }
    }
}

TEST(TuneRequest, ASingleOscillatorLnbAfterAUniversalOneSelectsTheLowBand) {
    Rig rig;
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(kPort1HorizontalHigh)}));
    // The same carrier, switch type and port, but the LNB has one oscillator now.
    rig.Host().Set(kFrequency, kSymbolRate, kH, 10750000, 0, contract::kSwitchCommitted, 1, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF6)}));
}

// ---------------------------------------------------------------------------
// The host's own moves between two tunes
// ---------------------------------------------------------------------------

// What the host's graph actions reach: the rig and a second graph, which
// outlives the plug-in that may hold it.
struct GraphSide {
    Rig& rig;
    sim::FakeGraph& secondGraph;
};

// Something the host does between two equal tunes: through IDiseqcControl,
// or with the graph (onGraph, when call is empty).
struct HostAction {
    const char* what;
    std::function<HRESULT(IDiseqcControl*)> call;
    HRESULT result;
    bool dishMoved;     // the next tune drives the dish back to position 5
    bool switchTurned;  // the next tune selects the switch again
    std::function<HRESULT(GraphSide&)> onGraph = nullptr;
};

void PrintTo(const HostAction& action, std::ostream* out) { *out << action.what; }

// The lambda keeps copies of the arguments, so it can run long after the table was built. The
// second byte matters to the two-byte angle goto in the tables; the other rows leave it 0.
std::function<HRESULT(IDiseqcControl*)> Positioner(ULONG command, BYTE first, BYTE second = 0) {
    return [=](IDiseqcControl* c) { return c->PositionerCommand(command, first, second); };
}

std::function<HRESULT(IDiseqcControl*)> Raw(std::vector<BYTE> bytes) {
    return [bytes](IDiseqcControl* c) {
        // An empty vector may hand out a null pointer, and a null pointer is refused with
        // E_INVALIDARG in the row RawNullMessage. The one-byte array keeps the empty message a
        // valid call, which answers S_OK and still undoes both memories.
        static const BYTE kNone[1] = {};  // a valid address also for no bytes at all
        return c->SendDiseqcMessage(bytes.empty() ? kNone : bytes.data(),
                                    static_cast<ULONG>(bytes.size()), 0, 0);
    };
}

class BetweenTwoTunes : public testing::TestWithParam<HostAction> {};

// The tune before and after: the driver's first selector byte 1, dish at
// position 5.
void RequestOnSelectorsAtFive(Rig& rig) {
    rig.Request(kFrequency, kSymbolRate, kH, contract::kSwitchSelector1, 1, 5);
}

TEST_P(BetweenTwoTunes, TheNextTuneSendsWhatTheHostsActionUndid) {
    const HostAction& action = GetParam();
    sim::FakeGraph secondGraph("SecondGraph");
    {
        Rig rig;
        RequestOnSelectorsAtFive(rig);
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Selectors(1, 2), GotoStored(5)}));

        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(rig.Plugin());
        ASSERT_TRUE(diseqc);
        GraphSide graphs{rig, secondGraph};
        EXPECT_EQ(action.call ? action.call(diseqc.Get()) : action.onGraph(graphs), action.result);
        rig.TakeOffered();

        Blocks expected = {ValueRequest()};
        if (action.switchTurned) expected.push_back(Selectors(1, 2));
        if (action.dishMoved) expected.push_back(GotoStored(5));
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), expected);
        // Once sent, the same tune again sends only the value request.
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), Blocks{ValueRequest()});
    }
    EXPECT_EQ(secondGraph.RefCount(), 0);
}

// The graph actions of the host: a graph that goes, or comes, may lead to
// other equipment, or to the same after a rebuild or a standby.
HRESULT ReleaseThenAttach(GraphSide& side) {
    const HRESULT released = side.rig.Plugin()->ReleaseFilterGraph();
    const HRESULT attached = side.rig.Plugin()->SetFilterGraph(&side.rig.Graph(), 0);
    return released == attached ? attached : E_UNEXPECTED;
}

HRESULT AttachTheSameGraph(GraphSide& side) {
    return side.rig.Plugin()->SetFilterGraph(&side.rig.Graph(), 0);
}

// The link made in the first graph stays in force and carries the next tune.
HRESULT AttachASecondGraph(GraphSide& side) {
    return side.rig.Plugin()->SetFilterGraph(&side.secondGraph, 0);
}

HRESULT AttachNoGraph(GraphSide& side) { return side.rig.Plugin()->SetFilterGraph(nullptr, 0); }

// Detached, then attached to a graph whose tuner can't be found at first: the
// failed link is made again by the next tune. Answers the failed tune's code.
HRESULT RelinkAfterAFailedLink(GraphSide& side) {
    Rig& rig = side.rig;
    EXPECT_EQ(ReleaseThenAttach(side), E_NOTIMPL);
    rig.Graph().SetResult("FindFilterByName", kFault);
    const HRESULT failed = rig.Tune();
    rig.Graph().ClearResult("FindFilterByName");
    EXPECT_TRUE(rig.TakeOffered().empty());
    return failed;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    TuneRequest, BetweenTwoTunes,
    testing::Values(
        // The dish by name and by number.
        HostAction{"GotoByNameElsewhere", [](IDiseqcControl* c) { return c->GotoPositionByName("Hotbird"); }, S_OK, true, false},
        HostAction{"GotoByNameToTheSamePosition", [](IDiseqcControl* c) { return c->GotoPositionByName("astra"); }, S_OK, false, false},
        HostAction{"GotoByNumberElsewhere", [](IDiseqcControl* c) { return c->GotoPosition(7); }, S_OK, true, false},
        HostAction{"GotoByNumberToTheSamePosition", [](IDiseqcControl* c) { return c->GotoPosition(5); }, S_OK, false, false},
        HostAction{"GotoUnknownName", [](IDiseqcControl* c) { return c->GotoPositionByName("Nowhere"); }, E_FAIL, false, false},
        HostAction{"GotoUnknownNumber", [](IDiseqcControl* c) { return c->GotoPosition(42); }, E_FAIL, false, false},
        // Storing: the dish stands at the number stored.
        HostAction{"StoreAnotherName", [](IDiseqcControl* c) { return c->StorePosition("Hotbird"); }, S_OK, true, false},
        HostAction{"StoreTheSameName", [](IDiseqcControl* c) { return c->StorePosition("Astra"); }, S_OK, false, false},
        // Each positioner command.
        HostAction{"Reset", Positioner(contract::kPositionerReset, 0), S_OK, true, false},
        HostAction{"DriveEast", Positioner(contract::kPositionerDriveEast, 10), S_OK, true, false},
        HostAction{"DriveWest", Positioner(contract::kPositionerDriveWest, 10), S_OK, true, false},
        HostAction{"Halt", Positioner(contract::kPositionerHalt, 0), S_OK, true, false},
        HostAction{"LimitsOff", Positioner(contract::kPositionerLimitsOff, 0), S_OK, false, false},
        HostAction{"EastLimit", Positioner(contract::kPositionerEastLimit, 0), S_OK, false, false},
        HostAction{"Command76", Positioner(contract::kPositionerCommand76, 0), S_OK, false, false},
        HostAction{"StoreSlotElsewhere", Positioner(contract::kPositionerStore, 7), S_OK, true, false},
        HostAction{"StoreSlotOfTheSamePosition", Positioner(contract::kPositionerStore, 5), S_OK, false, false},
        HostAction{"GotoSlotElsewhere", Positioner(contract::kPositionerGoto, 7), S_OK, true, false},
        HostAction{"GotoSlotOfTheSamePosition", Positioner(contract::kPositionerGoto, 5), S_OK, false, false},
        HostAction{"GotoAngle", Positioner(contract::kPositionerGotoAngle, 0xE0, 0xFC), S_OK, true, false},
        HostAction{"NoSuchCommand", Positioner(10, 0), E_FAIL, false, false},
        // The switch, by SetSwitch and by a raw message; any raw message may move both.
        HostAction{"SetSwitchElsewhere", [](IDiseqcControl* c) { return c->SetSwitch(contract::kSwitchCommitted, 2); }, S_OK, false, true},
        HostAction{"SetSwitchToTheSamePort", [](IDiseqcControl* c) { return c->SetSwitch(contract::kSwitchCommitted, 1); }, S_OK, false, true},
        HostAction{"SetSwitchSelectors", [](IDiseqcControl* c) { return c->SetSwitch(contract::kSwitchSelector1, 1); }, S_OK, false, true},
        HostAction{"SetSwitchRefused", [](IDiseqcControl* c) { return c->SetSwitch(4, 1); }, E_FAIL, false, false},
        HostAction{"RawSwitchMessage", Raw({0xE0, 0x10, 0x38, 0xF8}), S_OK, true, true},
        HostAction{"RawPositionerMessage", Raw({0xE0, 0x31, 0x6B, 0x07}), S_OK, true, true},
        HostAction{"RawEmptyMessage", Raw({}), S_OK, true, true},
        HostAction{"RawNullMessage", [](IDiseqcControl* c) { return c->SendDiseqcMessage(nullptr, 3, 0, 0); }, E_INVALIDARG, false, false},
        // Asking changes nothing.
        HostAction{"FindAndCount", [](IDiseqcControl* c) { LONG n = 0; return SUCCEEDED(c->FindPosition("Hotbird", &n)) ? c->GetPositionCount(&n) : E_FAIL; }, S_OK, false, false},
        HostAction{"Capability", [](IDiseqcControl* c) { LONG n = 0; return c->GetCapability(&n); }, S_OK, false, false},
        // The graph: what the plug-in believed goes with it.
        HostAction{"ReleaseThenAttach", nullptr, E_NOTIMPL, true, true, ReleaseThenAttach},
        HostAction{"AttachTheSameGraph", nullptr, E_NOTIMPL, true, true, AttachTheSameGraph},
        HostAction{"AttachASecondGraph", nullptr, E_NOTIMPL, true, true, AttachASecondGraph},
        HostAction{"AttachNoGraph", nullptr, E_POINTER, false, false, AttachNoGraph},
        HostAction{"RelinkAfterAFailedLink", nullptr, kFault, true, true, RelinkAfterAFailedLink}),
    [](const testing::TestParamInfo<HostAction>& row) { return std::string(row.param.what); });
// clang-format on

// A driver that had the block and refused it may still have put the message
// on the bus: what it may have moved is sent again. A request that never
// reached the driver changed nothing.
TEST(TuneRequest, HostActionsTheDriverRefusedMayStillHaveMovedTheEquipment) {
    // One action per row, with what it may have changed if the driver got the block. Storing is
    // false even for position 7: a refused store moves nothing, so the dish still counts as being
    // at 5. A refused goto to 5 is true, because it no longer proves where the dish stands.
    const struct {
        const char* what;
        std::function<HRESULT(IDiseqcControl*)> call;
        bool dishMayHaveMoved;
        bool switchMayHaveTurned;
    } cases[] = {
        {"goto by name", [](IDiseqcControl* c) { return c->GotoPositionByName("Hotbird"); }, true,
         false},
        {"goto by number", [](IDiseqcControl* c) { return c->GotoPosition(7); }, true, false},
        {"goto the position it is at", [](IDiseqcControl* c) { return c->GotoPosition(5); }, true,
         false},
        {"goto slot", Positioner(contract::kPositionerGoto, 7), true, false},
        {"reset", Positioner(contract::kPositionerReset, 0), true, false},
        {"drive east", Positioner(contract::kPositionerDriveEast, 10), true, false},
        {"drive west", Positioner(contract::kPositionerDriveWest, 10), true, false},
        {"halt", Positioner(contract::kPositionerHalt, 0), true, false},
        {"goto angle", Positioner(contract::kPositionerGotoAngle, 0xE0, 0xFC), true, false},
        {"store by name", [](IDiseqcControl* c) { return c->StorePosition("Hotbird"); }, false,
         false},
        {"store slot", Positioner(contract::kPositionerStore, 7), false, false},
        {"limits off", Positioner(contract::kPositionerLimitsOff, 0), false, false},
        {"east limit", Positioner(contract::kPositionerEastLimit, 0), false, false},
        {"command 76", Positioner(contract::kPositionerCommand76, 0), false, false},
        {"committed switch",
         [](IDiseqcControl* c) { return c->SetSwitch(contract::kSwitchCommitted, 2); }, false,
         true},
        {"selector switch",
         [](IDiseqcControl* c) { return c->SetSwitch(contract::kSwitchSelector2, 1); }, false,
         true},
        {"raw message", Raw({0xE0, 0x10, 0x38, 0xF8}), true, true},
    };
    // Failing Get means the driver was handed the block, while failing QuerySupported stops the
    // message before that, so the same actions are run both ways and the flags count for the first
    // way.
    for (const char* refusal : {"Get", "QuerySupported"}) {
        const bool driverHadIt = strcmp(refusal, "Get") == 0;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", " << refusal << " fails");
            Rig rig;
            RequestOnSelectorsAtFive(rig);
            EXPECT_EQ(rig.Tune(), S_OK);
            rig.Driver().SetResult(refusal, kFault);
            ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(rig.Plugin());
            ASSERT_TRUE(diseqc);
            // Unlike Tune, these calls hand the driver's error to the host.
            EXPECT_EQ(c.call(diseqc.Get()), kFault);
            // The driver works again before the next tune, so that tune's blocks show what was
            // remembered and not a second refusal. Clearing the record afterwards removes the
            // first tune and the action from the check.
            rig.Driver().SetResult(refusal, S_OK);
            rig.TakeOffered();

            Blocks expected = {ValueRequest()};
            if (driverHadIt && c.switchMayHaveTurned) expected.push_back(Selectors(1, 2));
            if (driverHadIt && c.dishMayHaveMoved) expected.push_back(GotoStored(5));
            EXPECT_EQ(rig.Tune(), S_OK);
            EXPECT_EQ(rig.TakeOffered(), expected);
        }
    }
}

// A new object knows nothing of the dish: another program, the host's last
// session or a power cut may have left it anywhere. Only the host's own goto
// or store on this object tells it where the dish stands.
TEST(TuneRequest, TheFirstTuneSendsTheGotoUnlessTheHostPutTheDishThere) {
    // The two outcomes differ in the goto alone; the switch is selected either way, because a new
    // object has no earlier selection to compare with.
    const Blocks withGoto = {ValueRequest(), Selectors(1, 2), GotoStored(5)};
    const Blocks withoutGoto = {ValueRequest(), Selectors(1, 2)};
    const struct {
        const char* what;
        std::function<HRESULT(IDiseqcControl*)> call;
        Blocks firstTune;
    } cases[] = {
        {"nothing", [](IDiseqcControl*) { return S_OK; }, withGoto},
        {"limits off", Positioner(contract::kPositionerLimitsOff, 0), withGoto},
        {"goto elsewhere by name",
         [](IDiseqcControl* c) { return c->GotoPositionByName("Hotbird"); }, withGoto},
        {"goto the tune's own position", [](IDiseqcControl* c) { return c->GotoPosition(5); },
         withoutGoto},
        {"goto the tune's own slot", Positioner(contract::kPositionerGoto, 5), withoutGoto},
        {"store the tune's own position",
         [](IDiseqcControl* c) { return c->StorePosition("Astra"); }, withoutGoto},
        {"drive west", Positioner(contract::kPositionerDriveWest, 3), withGoto},
        {"raw message", Raw({0xE0, 0x31, 0x60}), withGoto},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(rig.Plugin());
        ASSERT_TRUE(diseqc);
        // Runs before any tune, so a goto or store here is the object's first news of the dish.
        // Going to Hotbird makes 7 the known place, and the tune for 5 still needs its goto; Astra
        // is stored at 5, so storing it is enough to leave the goto out.
        EXPECT_EQ(c.call(diseqc.Get()), S_OK);
        rig.TakeOffered();
        RequestOnSelectorsAtFive(rig);
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), c.firstTune);
    }
}

// A link that answers success but hands out nothing sends no block: the
// request answers that success (or E_FAIL where the pin search had nothing
// to search) and teaches the plug-in nothing about the switch or the dish.
TEST(TuneRequest, ASuccessThatSentNothingTeachesNothing) {
    const struct {
        const char* call;  // the link's call that succeeds without a pointer
        HRESULT answer;    // what the host's request then answers
    } links[] = {
        {"Graph.FindFilterByName", S_OK},
        {"Tuner.EnumPins", E_FAIL},
        {"Tuner.Enum0.Next", E_FAIL},
        {"Tuner.Pin0.QueryInterface", S_OK},
    };
    const struct {
        const char* what;
        std::function<HRESULT(Rig&, IDiseqcControl*)> call;
    } teachers[] = {
        {"tune", [](Rig& rig, IDiseqcControl*) { return rig.Tune(); }},
        {"goto by number", [](Rig&, IDiseqcControl* c) { return c->GotoPosition(5); }},
        {"goto by name", [](Rig&, IDiseqcControl* c) { return c->GotoPositionByName("Astra"); }},
        {"store by name", [](Rig&, IDiseqcControl* c) { return c->StorePosition("Astra"); }},
        {"goto slot",
         [](Rig&, IDiseqcControl* c) {
             return c->PositionerCommand(contract::kPositionerGoto, 5, 0);
         }},
        {"store slot",
         [](Rig&, IDiseqcControl* c) {
             return c->PositionerCommand(contract::kPositionerStore, 5, 0);
         }},
    };
    for (const auto& link : links) {
        const int index = IndexOfCall(link.call, 0);
        ASSERT_GE(index, 0) << link.call << " is not made by a link";
        for (const auto& teacher : teachers) {
            SCOPED_TRACE(testing::Message()
                         << teacher.what << ", " << link.call << " gives nothing");
            Rig rig;
            RequestOnSelectorsAtFive(rig);
            ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(rig.Plugin());
            ASSERT_TRUE(diseqc);
            CallJournal::Instance().NullOutCall(index);
            EXPECT_EQ(teacher.call(rig, diseqc.Get()), link.answer);
            EXPECT_TRUE(rig.Driver().Calls().empty());

            // The next tune links and sends all it would have sent anyway.
            CallJournal::Instance().Reset();
            EXPECT_EQ(rig.Tune(), S_OK);
            EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Selectors(1, 2), GotoStored(5)}));
        }
    }
}

}  // namespace
