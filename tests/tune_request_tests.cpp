// Channel changes as the card's driver sees them: what each tune request
// sends (value request, dish input, dish move), where a broken request stops,
// and that every path lets go of what the host handed in.
#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using sim::CallJournal;
using support::ComPtr;

constexpr HRESULT kFault = static_cast<HRESULT>(0x80040201);  // no platform code: must pass through

constexpr LONG kFrequency = 11778000;
constexpr LONG kSymbolRate = 27500000;
constexpr LONG kLowBand = 9750000;
constexpr LONG kHighBand = 10600000;
constexpr Polarisation kH = BDA_POLARISATION_LINEAR_H;
constexpr Polarisation kV = BDA_POLARISATION_LINEAR_V;

// Stored dish positions 5 and 7, so a request can drive the dish there.
constexpr char kPositions[] = "[Position]\r\n0=2\r\n1=Astra,5\r\n2=Hotbird,7\r\n";

// A block as its non-zero bytes ("offset=value"), so a mismatch reads plainly
// and any stray byte shows.
std::string Describe(const BYTE* bytes, size_t size) {
    std::string text;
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

std::string Selectors(BYTE selector1, BYTE selector2) {
    return Describe(sim::SwitchImage(selector1, selector2));
}

std::string Diseqc(const std::vector<BYTE>& message) { return Describe(sim::DiseqcImage(message)); }

// The DiSEqC 1.0 committed-switch message.
std::string Committed(BYTE switchByte) { return Diseqc({0xE0, 0x10, 0x38, switchByte}); }
// The positioner message that drives the dish to a stored position.
std::string GotoStored(BYTE number) { return Diseqc({0xE0, 0x31, 0x6B, number}); }

using Blocks = std::vector<std::string>;

// One plug-in attached to a graph with the card's tuner, and one host request
// (horizontal, committed switch port 1, no motor). Its end checks that every
// fake is back where it started.
class Rig {
public:
    explicit Rig(bool withTuner = true) {
        data_.Write("MotorPosition.ini", kPositions);
        if (withTuner) {
            EXPECT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        }
        tunerRefs_ = tuner_.RefCount();
        plugin_ = support::CreatePlugin();
        if (plugin_) {
            EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        }
        Request(kFrequency, kSymbolRate, kH, contract::kSwitchCommitted, 1, 0);
        // Journal numbers count from the first call of the first Tune.
        CallJournal::Instance().Reset();
    }

    ~Rig() {
        if (plugin_) {
            EXPECT_EQ(plugin_.Detach()->Release(), 0u);
        }
        EXPECT_EQ(graph_.RefCount(), 0);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
        EXPECT_TRUE(host_.Balanced());
    }

    void Request(LONG frequency, LONG symbolRate, Polarisation polarisation, LONG switchType,
                 LONG lnbIndex, LONG motorPosition) {
        host_.Set(frequency, symbolRate, polarisation, kLowBand, kHighBand, switchType, lnbIndex,
                  motorPosition);
    }

    HRESULT Tune() { return Tune(&host_.request); }
    HRESULT Tune(ITuneRequest* request) { return plugin_ ? plugin_->Tune(request) : E_FAIL; }

    // The blocks offered to the driver since the last look, refused ones too.
    Blocks TakeOffered() {
        Blocks offered;
        for (const std::vector<BYTE>& bytes : Driver().OfferedBytes()) {
            offered.push_back(Describe(bytes.data(), bytes.size()));
        }
        Driver().ClearCalls();
        return offered;
    }

    HRESULT DirectSetSwitch(ULONG switchType, ULONG value) {
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin_.Get());
        return diseqc ? diseqc->SetSwitch(switchType, value) : E_NOINTERFACE;
    }

    sim::SimDriver& Driver() { return tuner_.Driver(); }
    sim::HostTuneRequest& Host() { return host_; }
    sim::FakeGraph& Graph() { return graph_; }

private:
    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    sim::HostTuneRequest host_;
    LONG tunerRefs_ = 0;
    ComPtr<IBDAPlugin> plugin_;
};

// The journal number of the occurrence-th call named call during one
// complete first tune of a fresh rig (-1 when there is none).
int IndexOfCall(const std::string& call, int occurrence) {
    Rig dryRun;
    EXPECT_EQ(dryRun.Tune(), S_OK);
    const std::vector<std::string> calls = CallJournal::Instance().Calls();
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i] == call && occurrence-- == 0) return static_cast<int>(i);
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Before the request is read
// ---------------------------------------------------------------------------

TEST(TuneRequest, UnreadableRequestIsRefusedBeforeAnyLink) {
    Rig rig;
    EXPECT_EQ(rig.Tune(nullptr), E_POINTER);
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
            EXPECT_EQ(call.rfind("Graph.", 0), 0u) << call;
        }
    }
    {
        SCOPED_TRACE("graph answers the name with no filter");
        Rig rig;
        CallJournal::Instance().NullOutCall(0);  // the graph's FindFilterByName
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

struct BrokenRequest {
    const char* name;
    const char* call;  // journal name of the call that goes wrong
    int occurrence;    // which of its calls in one tune
    bool nullOut;      // succeeds without a pointer instead of failing with kFault
    HRESULT expected;
    Reached reached;
};

void PrintTo(const BrokenRequest& broken, std::ostream* out) { *out << broken.name; }

class TuneStops : public testing::TestWithParam<BrokenRequest> {};

TEST_P(TuneStops, WithItsCodeAndLeavesTheMemoriesAsTheyWere) {
    const BrokenRequest& broken = GetParam();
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
    if (broken.reached == Reached::DishInput) expected.push_back(Committed(0xF4));
    EXPECT_EQ(rig.TakeOffered(), expected);

    // The same request again: the dish input is selected unless the broken
    // one already got it selected and remembered.
    CallJournal::Instance().Reset();
    EXPECT_EQ(rig.Tune(), S_OK);
    expected = {ValueRequest()};
    if (broken.reached != Reached::DishInput) expected.push_back(Committed(0xF4));
    EXPECT_EQ(rig.TakeOffered(), expected);
}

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
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF4)}));
    EXPECT_EQ(rig.Host().component.NamesAsked(),
              (std::vector<std::string>{contract::kLnbLowFrequency, contract::kLnbHighFrequency,
                                        contract::kLnbSwitchType, contract::kLnbIndex,
                                        contract::kMotorPosition}));

    rig.Host().component.SetInt(contract::kMotorPosition, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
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
    values.SetValue(contract::kMotorPosition, unsignedMotor);

    // Switch type 0 and index 0: the plain selector request.
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Selectors(0, 2)}));

    // The same as 32-bit integers 0, 0 changes nothing; the motor position was
    // read as 0 too, so 7 is now taken as where the dish is, without a move.
    rig.Request(kFrequency, kSymbolRate, kH, contract::kSwitchNone, 0, 7);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{ValueRequest()});
}

struct UnreadableChannelValue {
    const char* method;
    Polarisation polarisation;  // the request that reads like the failed one
    LONG symbolRate;
    BYTE switchByte;  // while the read fails (the locator says vertical)
};

TEST(TuneRequest, UnreadableSymbolRateOrPolarisationDoesNotStopTheRequest) {
    const UnreadableChannelValue cases[] = {
        {"get_SymbolRate", kV, 0, 0xF6},
        // Taken as "not set": no polarisation bit.
        {"get_SignalPolarisation", BDA_POLARISATION_NOT_SET, kSymbolRate, 0xF4},
    };
    for (const UnreadableChannelValue& unreadable : cases) {
        SCOPED_TRACE(unreadable.method);
        Rig rig;
        rig.Request(kFrequency, kSymbolRate, kV, contract::kSwitchCommitted, 1, 0);
        EXPECT_EQ(rig.Tune(), S_OK);
        EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF6)}));

        rig.Host().locator.SetResult(unreadable.method, kFault);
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
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF4)}));

    // Horizontal to vertical: the right bit on the first try.
    rig.Request(kFrequency, kSymbolRate, kV, contract::kSwitchCommitted, 1, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF6)}));

    // The host's own selection takes the last accepted request's polarisation.
    EXPECT_EQ(rig.DirectSetSwitch(contract::kSwitchCommitted, 1), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{Committed(0xF6)});

    // A refused selection for horizontal is not remembered.
    rig.Driver().SetResult("Get", kFault);
    rig.Request(kFrequency, kSymbolRate, kH, contract::kSwitchCommitted, 1, 0);
    EXPECT_EQ(rig.Tune(), S_OK);
    EXPECT_EQ(rig.TakeOffered(), (Blocks{ValueRequest(), Committed(0xF4)}));
    rig.Driver().SetResult("Get", S_OK);
    EXPECT_EQ(rig.DirectSetSwitch(contract::kSwitchCommitted, 1), S_OK);
    EXPECT_EQ(rig.TakeOffered(), Blocks{Committed(0xF6)});
}

// ---------------------------------------------------------------------------
// Zap traffic: each request sends what its change needs and nothing else
// ---------------------------------------------------------------------------

// What the host asks for on one channel change.
struct Channel {
    LONG frequency;
    LONG symbolRate;
    Polarisation polarisation;
    LONG switchType;
    LONG lnbIndex;
    LONG motorPosition;
};

enum class DriverAnswer { Accepts, Refuses };  // Refuses: every block of the request fails

struct Zap {
    const char* change;
    Channel channel;
    DriverAnswer driver;
    Blocks offered;
};

struct ZapSequence {
    const char* name;
    std::vector<Zap> zaps;
};

TEST(TuneRequest, EachChannelChangeSendsOnlyWhatItsChangeNeeds) {
    const std::string value = ValueRequest();
    constexpr LONG f1 = kFrequency, f2 = 12188000;
    constexpr LONG s1 = kSymbolRate, s2 = 22000000;
    constexpr DriverAnswer ok = DriverAnswer::Accepts, refused = DriverAnswer::Refuses;
    // clang-format off
    const ZapSequence sequences[] = {
        {"channel changes", {
            {"first request, dish at 5", {f1, s1, kH, 3, 1, 5},  ok, {value, Committed(0xF4)}},
            {"same channel twice",       {f1, s1, kH, 3, 1, 5},  ok, {value}},
            {"polarisation only",        {f1, s1, kV, 3, 1, 5},  ok, {value, Committed(0xF6)}},
            {"frequency only",           {f2, s1, kV, 3, 1, 5},  ok, {value, Committed(0xF6)}},
            {"symbol rate only",         {f2, s2, kV, 3, 1, 5},  ok, {value, Committed(0xF6)}},
            {"LNB index",                {f2, s2, kV, 3, 2, 5},  ok, {value, Committed(0xFA)}},
            {"switch type",              {f2, s2, kV, 1, 2, 5},  ok, {value, Selectors(2, 2)}},
            {"motor 5 to 7",             {f2, s2, kV, 1, 2, 7},  ok, {value, GotoStored(7)}},
            {"motor 7 to 0",             {f2, s2, kV, 1, 2, 0},  ok, {value}},
            {"motor 0 to 7, still at 7", {f2, s2, kV, 1, 2, 7},  ok, {value}},
            {"all back, dish to 5",      {f1, s1, kH, 3, 0, 5},  ok,
             {value, Committed(0xF0), GotoStored(5)}},
        }},
        {"first position -1", {
            {"first request, dish at -1", {f1, s1, kH, 3, 1, -1}, ok, {value, Committed(0xF4)}},
            {"motor 5",                  {f1, s1, kH, 3, 1, 5},  ok, {value, GotoStored(5)}},
            {"motor 5 again",            {f1, s1, kH, 3, 1, 5},  ok, {value}},
        }},
        {"failing switch retried", {
            {"switch refused",           {f1, s1, kH, 3, 1, 0},  refused, {value, Committed(0xF4)}},
            {"same request",             {f1, s1, kH, 3, 1, 0},  ok, {value, Committed(0xF4)}},
            {"same request, accepted",   {f1, s1, kH, 3, 1, 0},  ok, {value}},
        }},
        {"failing goto retried", {
            {"first request, dish at 5", {f1, s1, kH, 3, 1, 5},  ok, {value, Committed(0xF4)}},
            {"goto 7 refused",           {f1, s1, kH, 3, 1, 7},  refused, {value, GotoStored(7)}},
            {"motor 7 again",            {f1, s1, kH, 3, 1, 7},  ok, {value, GotoStored(7)}},
            {"motor 7, dish there",      {f1, s1, kH, 3, 1, 7},  ok, {value}},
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
            rig.Driver().SetResult("Get", zap.driver == DriverAnswer::Refuses ? kFault : S_OK);
            EXPECT_EQ(rig.Tune(), S_OK);
            EXPECT_EQ(rig.TakeOffered(), zap.offered);
        }
    }
}

}  // namespace
