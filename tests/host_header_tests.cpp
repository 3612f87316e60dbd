// The header that ships for hosts says what hosts and the card's driver
// expect (HostContract.h): every identifier, name, number and block offset
// in it, and the slots of the interfaces both sides call. A slip in the
// header would build a plug-in that no host or card could use.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>
#include <winver.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "DriverBlock.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;

// One row of the comparison: the GUID from the shipped header, the one the contract states, and a
// name for the failure message.
struct Identifier {
    const char* name;
    GUID header;
    GUID expected;
};

TEST(HostHeader, IdentifiersAreTheOnesHostsAndTheDriverUse) {
    const Identifier identifiers[] = {
        {"CLSID_SatTunerPlugin", CLSID_SatTunerPlugin, contract::kCLSID_SatTunerPlugin},
        {"CLSID_SatTunerKsProxy", CLSID_SatTunerKsProxy, contract::kCLSID_Proxy},
        {"IID_IBDAPlugin", IID_IBDAPlugin, contract::kIID_IBDAPlugin},
        {"IID_IDiseqcControl", IID_IDiseqcControl, contract::kIID_IDiseqcControl},
        {"IID_ITuneProperties", IID_ITuneProperties, contract::kIID_ITuneProperties},
        {"KSPROPSETID_TunerExt", KSPROPSETID_TunerExt, contract::kTunerExtSet},
        {"KSPROPSETID_HostQuery", KSPROPSETID_HostQuery, contract::kHostQuerySet},
    };
    for (const Identifier& id : identifiers) {
        // EXPECT rather than ASSERT, so one run reports every identifier that differs, by name.
        EXPECT_TRUE(IsEqualGUID(id.header, id.expected)) << id.name;
    }
    EXPECT_EQ(HOSTQUERY_PROPERTY_ID, contract::kHostQueryProperty);
}

TEST(HostHeader, NamesAreTheOnesHostsAndTheDriverUse) {
    EXPECT_STREQ(SATTUNER_FILTER_NAME_W, contract::kTunerFilterName);
    EXPECT_STREQ(SATTUNER_FILTER_NAME_A, contract::kTunerFilterNameAnsi);
    // The ANSI filter name is compared with two contract strings, so the registration section and
    // the filter name must stay the same text.
    EXPECT_STREQ(SATTUNER_FILTER_NAME_A, contract::kRegistrationSection);
    EXPECT_STREQ(SATTUNER_PROP_LNB_LOW_FREQUENCY, contract::kLnbLowFrequency);
    EXPECT_STREQ(SATTUNER_PROP_LNB_HIGH_FREQUENCY, contract::kLnbHighFrequency);
    EXPECT_STREQ(SATTUNER_PROP_LNB_SWITCH_TYPE, contract::kLnbSwitchType);
    EXPECT_STREQ(SATTUNER_PROP_LNB_INDEX, contract::kLnbIndex);
    EXPECT_STREQ(SATTUNER_PROP_MOTOR_POSITION, contract::kMotorPosition);
}

// get_Property takes the name as a BSTR: the wide names are the narrow ones,
// character for character.
TEST(HostHeader, WidePropertyNamesAreTheNarrowOnes) {
    // Pairs the contract's narrow name with the header's wide macro, which ties the wide macros to
    // the contract without a second list of wide strings.
    const struct {
        const char* narrow;
        const wchar_t* wide;
    } names[] = {
        {contract::kLnbLowFrequency, SATTUNER_PROP_LNB_LOW_FREQUENCY_W},
        {contract::kLnbHighFrequency, SATTUNER_PROP_LNB_HIGH_FREQUENCY_W},
        {contract::kLnbSwitchType, SATTUNER_PROP_LNB_SWITCH_TYPE_W},
        {contract::kLnbIndex, SATTUNER_PROP_LNB_INDEX_W},
        {contract::kMotorPosition, SATTUNER_PROP_MOTOR_POSITION_W},
    };
    for (const auto& name : names) {
        const std::string narrow = name.narrow;
        // The iterator constructor widens one char at a time with no code page conversion, which
        // is exact for ASCII names. Comparing whole strings also catches a missing or extra
        // character at the end.
        EXPECT_EQ(std::wstring(name.wide), std::wstring(narrow.begin(), narrow.end())) << narrow;
    }
}

TEST(HostHeader, NumbersAreTheOnesHostsAndTheDriverUse) {
    // The prefixed names and those of 1.0 are separate rows checked against the same contract
    // values, so changing a number under one name but not the other fails here. A new constant
    // needs a row in the table; nothing collects them automatically.
    const struct {
        const char* name;
        ULONG header;
        ULONG expected;
    } numbers[] = {
        {"SATTUNER_HOSTQUERY_PROPERTY_ID", SATTUNER_HOSTQUERY_PROPERTY_ID,
         contract::kHostQueryProperty},
        {"SATTUNER_TUNEREXT_CMD_VALUE", SATTUNER_TUNEREXT_CMD_VALUE, contract::kCommandValue},
        {"SATTUNER_TUNEREXT_CMD_SWITCH", SATTUNER_TUNEREXT_CMD_SWITCH, contract::kCommandSwitch},
        {"SATTUNER_TUNEREXT_CMD_DISEQC", SATTUNER_TUNEREXT_CMD_DISEQC, contract::kCommandDiseqc},
        {"SATTUNER_TUNEREXT_MESSAGE_MAX", SATTUNER_TUNEREXT_MESSAGE_MAX,
         contract::kMessageCapacity},
        {"SATTUNER_POSITIONER_RESET", SATTUNER_POSITIONER_RESET, contract::kPositionerReset},
        {"SATTUNER_POSITIONER_DRIVE_EAST", SATTUNER_POSITIONER_DRIVE_EAST,
         contract::kPositionerDriveEast},
        {"SATTUNER_POSITIONER_DRIVE_WEST", SATTUNER_POSITIONER_DRIVE_WEST,
         contract::kPositionerDriveWest},
        {"SATTUNER_POSITIONER_HALT", SATTUNER_POSITIONER_HALT, contract::kPositionerHalt},
        {"SATTUNER_POSITIONER_LIMITS_OFF", SATTUNER_POSITIONER_LIMITS_OFF,
         contract::kPositionerLimitsOff},
        {"SATTUNER_POSITIONER_EAST_LIMIT", SATTUNER_POSITIONER_EAST_LIMIT,
         contract::kPositionerEastLimit},
        {"SATTUNER_POSITIONER_COMMAND_76", SATTUNER_POSITIONER_COMMAND_76,
         contract::kPositionerCommand76},
        {"SATTUNER_POSITIONER_STORE", SATTUNER_POSITIONER_STORE, contract::kPositionerStore},
        {"SATTUNER_POSITIONER_GOTO", SATTUNER_POSITIONER_GOTO, contract::kPositionerGoto},
        {"SATTUNER_POSITIONER_GOTO_ANGLE", SATTUNER_POSITIONER_GOTO_ANGLE,
         contract::kPositionerGotoAngle},
        {"SATTUNER_SWITCH_NONE", SATTUNER_SWITCH_NONE, contract::kSwitchNone},
        {"SATTUNER_SWITCH_SELECTOR1", SATTUNER_SWITCH_SELECTOR1, contract::kSwitchSelector1},
        {"SATTUNER_SWITCH_SELECTOR2", SATTUNER_SWITCH_SELECTOR2, contract::kSwitchSelector2},
        {"SATTUNER_SWITCH_COMMITTED", SATTUNER_SWITCH_COMMITTED, contract::kSwitchCommitted},
        // The names of 1.0, which hosts built against it still use.
        {"HOSTQUERY_PROPERTY_ID", HOSTQUERY_PROPERTY_ID, contract::kHostQueryProperty},
        {"TUNEREXT_MESSAGE_MAX", TUNEREXT_MESSAGE_MAX, contract::kMessageCapacity},
        {"TUNEREXT_CMD_VALUE", TUNEREXT_CMD_VALUE, contract::kCommandValue},
        {"TUNEREXT_CMD_SWITCH", TUNEREXT_CMD_SWITCH, contract::kCommandSwitch},
        {"TUNEREXT_CMD_DISEQC", TUNEREXT_CMD_DISEQC, contract::kCommandDiseqc},
        {"POSITIONER_RESET", POSITIONER_RESET, contract::kPositionerReset},
        {"POSITIONER_DRIVE_EAST", POSITIONER_DRIVE_EAST, contract::kPositionerDriveEast},
        {"POSITIONER_DRIVE_WEST", POSITIONER_DRIVE_WEST, contract::kPositionerDriveWest},
        {"POSITIONER_HALT", POSITIONER_HALT, contract::kPositionerHalt},
        {"POSITIONER_LIMITS_OFF", POSITIONER_LIMITS_OFF, contract::kPositionerLimitsOff},
        {"POSITIONER_EAST_LIMIT", POSITIONER_EAST_LIMIT, contract::kPositionerEastLimit},
        {"POSITIONER_COMMAND_76", POSITIONER_COMMAND_76, contract::kPositionerCommand76},
        {"POSITIONER_STORE", POSITIONER_STORE, contract::kPositionerStore},
        {"POSITIONER_GOTO", POSITIONER_GOTO, contract::kPositionerGoto},
        {"POSITIONER_GOTO_ANGLE", POSITIONER_GOTO_ANGLE, contract::kPositionerGotoAngle},
        {"SWITCH_NONE", SWITCH_NONE, contract::kSwitchNone},
        {"SWITCH_SELECTOR1", SWITCH_SELECTOR1, contract::kSwitchSelector1},
        {"SWITCH_SELECTOR2", SWITCH_SELECTOR2, contract::kSwitchSelector2},
        {"SWITCH_COMMITTED", SWITCH_COMMITTED, contract::kSwitchCommitted},
    };
    for (const auto& number : numbers) EXPECT_EQ(number.header, number.expected) << number.name;
}

// SetFilterGraph, ReleaseFilterGraph and the responder's Get answer
// E_NOTIMPL once they did their work; any failure stays a failure.
TEST(HostHeader, SucceededOrNotImplTakesEveryFailureButENotImplForOne) {
    // E_NOTIMPL is 0x80004001, a failure code that SUCCEEDED alone would reject, and S_FALSE is 1,
    // a success that a comparison with S_OK would reject. The macro has to take both and still
    // refuse the other failures.
    const struct {
        HRESULT hr;
        bool done;
    } answers[] = {
        {E_NOTIMPL, true},
        {S_OK, true},
        {S_FALSE, true},
        {E_FAIL, false},
        {E_POINTER, false},
        {E_NOINTERFACE, false},
        {E_UNEXPECTED, false},
        {E_INVALIDARG, false},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), false},
        {E_OUTOFMEMORY, false},
    };
    for (const auto& answer : answers) {
        // The code is printed in hexadecimal, so a failing row can be recognised by its HRESULT.
        EXPECT_EQ(SATTUNER_SUCCEEDED_OR_NOTIMPL(answer.hr), answer.done) << std::hex << answer.hr;
    }
}

// The header's version is the DLL's version resource, numbers and text, so a
// host can hold what it loaded against what it was built with.
TEST(HostHeader, VersionIsTheDllsVersionResource) {
    char path[MAX_PATH] = {};
    // Asks for the path of the module the tests have loaded, so the resource read below belongs to
    // the DLL under test and not to another copy on the disk.
    ASSERT_NE(GetModuleFileNameA(support::PluginModule::Instance().Handle(), path, MAX_PATH), 0u);
    DWORD unused = 0;
    // A size of 0 means the call failed, for instance because the file has no version resource.
    // The second argument is a leftover of the API and carries nothing of use.
    const DWORD size = GetFileVersionInfoSizeA(path, &unused);
    ASSERT_NE(size, 0u) << "no version resource in " << path;
    // VerQueryValueA returns pointers into this buffer, so it has to outlive fixed and the text
    // pointers below.
    std::vector<BYTE> resource(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, resource.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The path of a single backslash selects the root block, the fixed numeric part of the
    // resource.
    ASSERT_TRUE(VerQueryValueA(resource.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Makes sure that a whole structure is there before its fields are read.
    ASSERT_GE(length, sizeof *fixed);
    // MAKELONG takes the low word first, so the minor number goes before the major one: version
    // 1.2 gives 0x00010002.
    const DWORD high = MAKELONG(SATTUNER_VERSION_MINOR, SATTUNER_VERSION_MAJOR);
    // The patch number is the high word and the fourth number is held at 0, so a patch of 3 gives
    // 0x00030000.
    const DWORD low = MAKELONG(0, SATTUNER_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);

    // Major, minor, patch and the version string are separate macros. Joining the numbers with
    // dots, as in 1, 2, 3 to "1.2.3", catches a release that changed one and forgot the other.
    EXPECT_EQ(std::to_string(SATTUNER_VERSION_MAJOR) + "." +
                  std::to_string(SATTUNER_VERSION_MINOR) + "." +
                  std::to_string(SATTUNER_VERSION_PATCH),
              SATTUNER_VERSION_STRING);
    for (const std::string key : {"FileVersion", "ProductVersion"}) {
        char* text = nullptr;
        // The middle part names the string table by language and code page. A resource whose
        // strings sit under another key fails the query, even if the text itself is right.
        const std::string query = "\\StringFileInfo\\040904B0\\" + key;
        // ASSERT is needed because text stays null when the query fails, and the comparison below
        // would then say nothing about the cause.
        ASSERT_TRUE(VerQueryValueA(resource.data(), query.c_str(), reinterpret_cast<void**>(&text),
                                   &length))
            << key;
        EXPECT_STREQ(text, SATTUNER_VERSION_STRING) << key;
    }
}

// A block filled through the header's struct holds every field where the
// driver reads it, at its width, and nothing else.
TEST(HostHeader, RequestBlockLaysOutAsTheDriverReadsIt) {
    // The size check is fatal because the offsets and the byte comparison below mean little for a
    // block of another size.
    ASSERT_EQ(sizeof(TunerExtBlock), contract::kBlockSize);
    EXPECT_EQ(TUNEREXT_MESSAGE_MAX, contract::kMessageCapacity);
    // Offsets catch a field that moved, but not one whose width changed inside padding; the byte
    // comparison further down covers the widths.
    EXPECT_EQ(offsetof(TunerExtBlock, message), contract::kMessageOffset);
    EXPECT_EQ(offsetof(TunerExtBlock, messageLength), contract::kMessageLengthOffset);
    EXPECT_EQ(offsetof(TunerExtBlock, command), contract::kCommandOffset);
    EXPECT_EQ(offsetof(TunerExtBlock, selector1), contract::kSelector1Offset);
    EXPECT_EQ(offsetof(TunerExtBlock, selector2), contract::kSelector2Offset);
    EXPECT_EQ(offsetof(TunerExtBlock, value), contract::kValueOffset);

    TunerExtBlock block;
    // Clears the padding along with the fields. Stray stack bytes there would otherwise show up in
    // the comparison with the expected image.
    memset(&block, 0, sizeof block);
    // The message bytes run 1, 2, 3 and so on, so a shift by even one position changes the image.
    // The array is shorter than the block, so the values do not wrap round at 256.
    for (size_t i = 0; i < sizeof block.message; ++i) block.message[i] = static_cast<BYTE>(i + 1);
    block.messageLength = 0x97;
    // Multi-byte fields get a different value in every byte. In memory this one reads 00 01 02 03,
    // so a wrong width or byte order cannot pass by chance.
    block.command = 0x03020100;
    block.selector1 = 0xA1;
    block.selector2 = 0xA2;
    // The constant is above the largest LONG, hence the cast; the bits are kept, and memory holds
    // 81 82 83 84.
    block.value = static_cast<LONG>(0x84838281);
    // The same values go through the simulated driver's own block type and its Encode, so the
    // header's struct is judged against a separate description of the layout and not against
    // itself.
    sim::DriverBlock expected = {};
    for (size_t i = 0; i < contract::kMessageCapacity; ++i) {
        expected.message[i] = static_cast<BYTE>(i + 1);
    }
    expected.messageLength = 0x97;
    expected.command = 0x03020100;
    expected.selector1 = 0xA1;
    expected.selector2 = 0xA2;
    expected.value = static_cast<LONG>(0x84838281);
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&block);
    // CompareBlocks reports differences as text, so an empty result means the images agree and
    // anything else is printed by the failed check.
    EXPECT_EQ(sim::CompareBlocks(expected.Encode(), std::vector<BYTE>(bytes, bytes + sizeof block)),
              "");
}

// The plug-in calls the host's property component through the header's
// declarations; the simulated host has the host's own layout.
TEST(HostHeader, HostPropertyInterfacesHaveTheHostsSlots) {
    sim::SimPropertyComponent component;
    // The 3 set here has to come back through get_Value at the end of the chain, which shows that
    // the property was found by its name and not just that the calls returned S_OK.
    component.SetInt(contract::kLnbIndex, 3);
    {
        // The inner block ends the life of both interface pointers before the component's counts
        // are checked; in the outer scope they would still hold references at that point.
        ComPtr<ITuneProperties> properties;
        ASSERT_EQ(component.QueryInterface(IID_ITuneProperties,
                                           reinterpret_cast<void**>(properties.GetAddressOf())),
                  S_OK);
        VARIANT name;
        VariantInit(&name);
        V_VT(&name) = VT_BSTR;
        const std::string narrow = contract::kLnbIndex;
        // The name must be a real BSTR, with its length stored in front of the characters, so a
        // plain wide literal will not do. The variant owns the string until VariantClear.
        V_BSTR(&name) = SysAllocString(std::wstring(narrow.begin(), narrow.end()).c_str());
        ComPtr<ITuneProperty> property;
        EXPECT_EQ(properties->get_Property(name, property.GetAddressOf()), S_OK);
        // Cleared before the fatal check that follows, because a failing ASSERT leaves the test at
        // once and would leak the string.
        VariantClear(&name);
        ASSERT_TRUE(property);
        VARIANT value;
        VariantInit(&value);
        EXPECT_EQ(property->get_Value(&value), S_OK);
        EXPECT_EQ(V_VT(&value), VT_I4);
        EXPECT_EQ(V_I4(&value), 3);
        VariantClear(&value);
    }
    // Both counts must be back at 0 here: a reference left over would mean that a call through the
    // header's declarations reached the wrong slot or was not balanced by a release.
    EXPECT_EQ(component.RefCount(), 0);
    EXPECT_EQ(component.OutstandingReferences(), 0);
}

// The host calls the plug-in through its own declarations: each slot does
// what the host means by it.
class PluginSlots : public testing::Test {
protected:
    // The tuner goes into the graph before the plug-in exists, so a test can hand the graph over
    // straight away. A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override {
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        plugin_ = support::CreatePlugin();
        ASSERT_TRUE(plugin_);
        // The plug-in is asked by id, but the pointer is kept as the contract's own interface
        // type. Calls through host_ and diseqc_ therefore use the host's slot order and not the
        // header's.
        ASSERT_EQ(plugin_->QueryInterface(contract::kIID_IBDAPlugin,
                                          reinterpret_cast<void**>(host_.GetAddressOf())),
                  S_OK);
        ASSERT_EQ(plugin_->QueryInterface(contract::kIID_IDiseqcControl,
                                          reinterpret_cast<void**>(diseqc_.GetAddressOf())),
                  S_OK);
    }
    // The order matters: both extra interfaces are released first, so that plugin_ holds the last
    // reference and its Release can return 0. The null test covers a SetUp that failed before
    // creating the plug-in.
    void TearDown() override {
        diseqc_.Reset();
        host_.Reset();
        if (plugin_) {
            // Detach gives the pointer up without releasing it. The explicit Release then yields
            // the remaining count, and the smart pointer does not release a second time.
            EXPECT_EQ(plugin_.Detach()->Release(), 0u);
        }
        // Checked once the plug-in is gone, so a reference it kept to the graph or the tuner shows
        // up here, whatever the test did.
        EXPECT_EQ(graph_.RefCount(), 0);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // The DiSEqC messages the driver accepted since the last call.
    std::vector<std::vector<BYTE>> TakeMessages() {
        std::vector<std::vector<BYTE>> messages;
        for (const sim::DriverBlock& block : tuner_.Driver().SentBlocks()) {
            // Copies just the used part of the message, messageLength bytes, so expected values
            // need no padding up to the full capacity.
            messages.emplace_back(block.message, block.message + block.messageLength);
        }
        // Clearing after the copy makes the next call start empty, so each comparison sees just
        // the messages sent since the previous one.
        tuner_.Driver().ClearCalls();
        return messages;
    }

    // Declared first, so the data folder is set up before SetUp creates the plug-in and is
    // destroyed after the other members.
    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<contract::HostPluginInterface> host_;
    ComPtr<contract::HostDiseqcInterface> diseqc_;
};

TEST_F(PluginSlots, PluginInterfaceSlotsDoWhatTheHostAsks) {
    EXPECT_EQ(host_->RegisterPlugin(), S_OK);
    // The return value alone would not show which slot ran; the file in the data folder is the
    // visible effect of registration.
    EXPECT_TRUE(data_.Exists(contract::kRegistrationFile));
    EXPECT_EQ(host_->SetFilterGraph(nullptr, 0), E_POINTER);
    // E_NOTIMPL is the expected answer although the graph was accepted. The reference count of 1
    // right after is the proof that the work was done, and its return to 0 proves the same for
    // ReleaseFilterGraph.
    EXPECT_EQ(host_->SetFilterGraph(static_cast<IFilterGraph*>(&graph_), 0), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), 1);
    EXPECT_EQ(host_->ReleaseFilterGraph(), E_NOTIMPL);
    EXPECT_EQ(graph_.RefCount(), 0);
    EXPECT_EQ(host_->put_Name(L"Dish"), S_OK);
    BSTR name = nullptr;
    EXPECT_EQ(host_->get_Name(&name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, L"Dish");
    // The string from get_Name belongs to the caller, who has to free it.
    SysFreeString(name);
    EXPECT_EQ(host_->Tune(nullptr), E_POINTER);
    EXPECT_EQ(host_->Reserved(0), E_NOTIMPL);
}

TEST_F(PluginSlots, DiseqcInterfaceSlotsDoWhatTheHostAsks) {
    using Messages = std::vector<std::vector<BYTE>>;
    // The slots below send through the tuner in this graph, so the graph must be handed over
    // first.
    ASSERT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    const BYTE halt[] = {0xE0, 0x31, 0x60};
    // The raw message must reach the driver unchanged: three bytes in, the same three out.
    EXPECT_EQ(diseqc_->SendDiseqcMessage(halt, sizeof halt, 0, 0), S_OK);
    EXPECT_EQ(TakeMessages(), (Messages{{0xE0, 0x31, 0x60}}));
    // The reset command becomes a message of three bytes; the two zero parameters do not appear in
    // it.
    EXPECT_EQ(diseqc_->PositionerCommand(contract::kPositionerReset, 0, 0), S_OK);
    EXPECT_EQ(TakeMessages(), (Messages{{0xE0, 0x31, 0x00}}));
    LONG value = 0;
    EXPECT_EQ(diseqc_->GetCapability(&value), S_OK);
    EXPECT_EQ(value, 1);
    // The first stored name gets position number 1, which is the last byte of the message. The
    // count, the lookup and both ways of going to the position below build on this entry.
    EXPECT_EQ(diseqc_->StorePosition("Astra"), S_OK);
    EXPECT_EQ(TakeMessages(), (Messages{{0xE0, 0x31, 0x6A, 0x01}}));
    EXPECT_EQ(diseqc_->GetPositionCount(&value), S_OK);
    EXPECT_EQ(value, 1);
    char buffer[MAX_PATH] = {};
    // The index counts from 0 while position numbers start at 1, so index 0 returns the entry
    // stored as number 1.
    EXPECT_EQ(diseqc_->GetPositionName(0, buffer, sizeof buffer), S_OK);
    EXPECT_STREQ(buffer, "Astra");
    // The count above left 1 in value, which is also the number expected next. Without the reset,
    // a FindPosition that wrote nothing would pass.
    value = 0;
    EXPECT_EQ(diseqc_->FindPosition("Astra", &value), S_OK);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(diseqc_->GotoPositionByName("Astra"), S_OK);
    EXPECT_EQ(diseqc_->GotoPosition(1), S_OK);
    // Going by name and by number must end in the same message, so the two calls are collected
    // together and give two equal entries.
    EXPECT_EQ(TakeMessages(), (Messages{{0xE0, 0x31, 0x6B, 0x01}, {0xE0, 0x31, 0x6B, 0x01}}));
    EXPECT_EQ(diseqc_->SetSwitch(contract::kSwitchSelector2, 7), S_OK);
    // The switch setting is looked up among the blocks offered to the driver and not through
    // TakeMessages, which reads a block as a DiSEqC message. The last TakeMessages cleared the
    // record, so exactly one block is expected.
    const std::vector<std::vector<BYTE>> offered = tuner_.Driver().OfferedBytes();
    ASSERT_EQ(offered.size(), 1u);
    // With the second selector chosen, the 7 belongs in the second place of the image and the
    // first stays 0.
    EXPECT_EQ(sim::CompareBlocks(sim::SwitchImage(0, 7), offered[0]), "");
    // Makes the plug-in let go of the graph before TearDown checks the counts.
    EXPECT_EQ(plugin_->ReleaseFilterGraph(), E_NOTIMPL);
}

}  // namespace
