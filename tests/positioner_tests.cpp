// Positioner commands as the card's driver receives them: one request block
// per accepted command, with the DiSEqC 1.2 message the command stands for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BlockImage.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;

// Two upper-case digits and a space for each byte, so {0xE0, 0x31} becomes "E0 31 ". Both sides of
// a comparison go through here, so the trailing space cancels out and a mismatch prints as
// readable bytes.
std::string HexOf(const void* bytes, size_t size) {
    std::string text;
    // Two digits, the space and the terminating null fill the four bytes exactly.
    char hex[4];
    for (size_t i = 0; i < size; ++i) {
        snprintf(hex, sizeof hex, "%02X ", static_cast<const BYTE*>(bytes)[i]);
        text += hex;
    }
    return text;
}

// The block a DiSEqC request carries: zeros but the message, its length and
// the command code.
std::string ExpectedBlock(const std::vector<BYTE>& message) {
    const std::vector<BYTE> block = sim::DiseqcImage(message);
    return HexOf(block.data(), block.size());
}

// A host that declares the parameters as 32-bit values: the table slots are
// the same, so only the low 8 bits may reach the message.
struct IDiseqcControlWideParameters : IUnknown {
    // Holds the first slot after those of IUnknown. Calls go through the table by position, so the
    // order here has to match IDiseqcControl.
    virtual HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE*, ULONG, ULONG, ULONG) = 0;
    virtual HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG command, ULONG param1,
                                                        ULONG param2) = 0;
};

class PositionerTest : public testing::Test {
protected:
    // ASSERT_TRUE leaves SetUp early when something is missing, but TearDown still runs and has to
    // cope with empty pointers.
    void SetUp() override {
        graph_.AddFilter(&tuner_, contract::kTunerFilterName);
        // The counts are read after AddFilter, so they include what the graph itself holds;
        // whatever is above them later belongs to the plug-in.
        graphRefs_ = graph_.RefCount();
        tunerRefs_ = tuner_.RefCount();
        plugin_ = support::CreatePlugin();
        ASSERT_TRUE(plugin_);
        diseqc_ = support::DiseqcOf(plugin_.Get());
        ASSERT_TRUE(diseqc_);
    }

    void TearDown() override {
        // This pointer counts as a reference on the plug-in, so it has to go before the release
        // below can reach 0.
        diseqc_.Reset();
        if (plugin_) {
            // Detach gives up the pointer without releasing it, which makes this explicit Release
            // the last one and lets its result be checked.
            EXPECT_EQ(plugin_.Detach()->Release(), 0u);
        }
        EXPECT_EQ(graph_.RefCount(), graphRefs_);
        EXPECT_EQ(tuner_.RefCount(), tunerRefs_);
        EXPECT_EQ(tuner_.OutstandingReferences(), 0);
    }

    // E_NOTIMPL is the normal answer here, not a refusal: the graph is taken all the same, and
    // commands sent afterwards reach the driver.
    void AttachGraph() { EXPECT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL); }
    sim::SimDriver& Driver() { return tuner_.Driver(); }

    // One accepted command: the support question, then exactly this block.
    void ExpectSentOnly(const std::vector<BYTE>& message) {
        const std::vector<sim::DriverCall>& calls = Driver().Calls();
        // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling loop
        // goes on with its next row.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].kind, sim::DriverCall::Kind::QuerySupported);
        EXPECT_EQ(calls[1].kind, sim::DriverCall::Kind::Get);
        ASSERT_EQ(Driver().SentBlocks().size(), 1u);
        // The whole block is compared, so a stray non-zero byte behind the message fails as well
        // as a wrong message.
        EXPECT_EQ(HexOf(calls[1].block.data(), calls[1].block.size()), ExpectedBlock(message));
    }

    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;  // outlives the graph, which holds it
    sim::FakeGraph graph_;
    LONG graphRefs_ = 0;
    LONG tunerRefs_ = 0;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<IDiseqcControl> diseqc_;
};

struct CommandCase {
    ULONG command;
    ULONG param1;
    ULONG param2;
    std::vector<BYTE> message;
};

TEST_F(PositionerTest, EachCommandSendsItsMessage) {
    // The drive commands send param1 negated in 8 bits: 10 becomes 256 - 10 = 246 = 0xF6, 255
    // becomes 0x01, while 0 and 128 map to themselves. Store and goto pass param1 as it is, and
    // only the angle uses both parameters. Values such as 0x55, 0xAA and 0x33 stand where a
    // parameter must not show up in the message.
    const CommandCase cases[] = {
        {contract::kPositionerReset, 0x55, 0xAA, {0xE0, 0x31, 0x00}},
        {contract::kPositionerDriveEast, 1, 0, {0xE0, 0x31, 0x68, 0xFF}},
        {contract::kPositionerDriveEast, 10, 0x33, {0xE0, 0x31, 0x68, 0xF6}},
        {contract::kPositionerDriveEast, 0, 0, {0xE0, 0x31, 0x68, 0x00}},
        {contract::kPositionerDriveEast, 128, 0, {0xE0, 0x31, 0x68, 0x80}},
        {contract::kPositionerDriveEast, 255, 0, {0xE0, 0x31, 0x68, 0x01}},
        {contract::kPositionerDriveWest, 1, 0, {0xE0, 0x31, 0x69, 0xFF}},
        {contract::kPositionerDriveWest, 128, 0, {0xE0, 0x31, 0x69, 0x80}},
        {contract::kPositionerDriveWest, 0, 0, {0xE0, 0x31, 0x69, 0x00}},
        {contract::kPositionerHalt, 0x55, 0xAA, {0xE0, 0x31, 0x60}},
        {contract::kPositionerLimitsOff, 0x55, 0xAA, {0xE0, 0x31, 0x63}},
        {contract::kPositionerEastLimit, 0x55, 0xAA, {0xE0, 0x31, 0x66}},
        {contract::kPositionerCommand76, 0x55, 0xAA, {0xE0, 0x31, 0x76}},
        {contract::kPositionerStore, 5, 0x33, {0xE0, 0x31, 0x6A, 0x05}},
        {contract::kPositionerStore, 0, 0, {0xE0, 0x31, 0x6A, 0x00}},
        {contract::kPositionerGoto, 127, 0x33, {0xE0, 0x31, 0x6B, 0x7F}},
        {contract::kPositionerGoto, 255, 0, {0xE0, 0x31, 0x6B, 0xFF}},
        {contract::kPositionerGotoAngle, 0x12, 0x34, {0xE0, 0x31, 0x6E, 0x12, 0x34}},
        {contract::kPositionerGotoAngle, 0, 0, {0xE0, 0x31, 0x6E, 0x00, 0x00}},
    };
    AttachGraph();
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "command " << c.command << " (" << c.param1 << ", " << c.param2 << ")");
        // ExpectSentOnly counts the calls since the last clearing, so each row has to start from
        // an empty record.
        Driver().ClearCalls();
        EXPECT_EQ(diseqc_->PositionerCommand(c.command, static_cast<BYTE>(c.param1),
                                             static_cast<BYTE>(c.param2)),
                  S_OK);
        ExpectSentOnly(c.message);
    }
}

TEST_F(PositionerTest, OnlyTheLowEightBitsOfWideParametersCount) {
    // The cut to 8 bits comes before the negation: 0xFFFFFF01 is cut to 0x01 and sent as 0xFF, and
    // 0x100 is cut to 0 and sent as 0x00.
    const CommandCase cases[] = {
        {contract::kPositionerDriveEast, 0x100, 0, {0xE0, 0x31, 0x68, 0x00}},
        {contract::kPositionerDriveWest, 0xFFFFFF01, 0xFFFFFFFF, {0xE0, 0x31, 0x69, 0xFF}},
        {contract::kPositionerStore, 0x1FF, 0x100, {0xE0, 0x31, 0x6A, 0xFF}},
        {contract::kPositionerGoto, 0x12345678, 0, {0xE0, 0x31, 0x6B, 0x78}},
        {contract::kPositionerGotoAngle, 0xAB12, 0xCD34, {0xE0, 0x31, 0x6E, 0x12, 0x34}},
        {contract::kPositionerHalt, 0xFFFFFFFF, 0xFFFFFFFF, {0xE0, 0x31, 0x60}},
    };
    AttachGraph();
    // The same object under another static type. The cast takes no reference, so diseqc_ has to
    // stay held while this pointer is in use.
    auto* wide = reinterpret_cast<IDiseqcControlWideParameters*>(diseqc_.Get());
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command << " (0x" << std::hex << c.param1
                                        << ", 0x" << c.param2 << ")");
        Driver().ClearCalls();
        EXPECT_EQ(wide->PositionerCommand(c.command, c.param1, c.param2), S_OK);
        ExpectSentOnly(c.message);
    }
}

TEST_F(PositionerTest, CommandsAboveNineAreRefusedWithoutTouchingTheDriver) {
    // 10 is the first value past the range. 0x80000000 and 0xFFFFFFFF are negative as signed
    // numbers, so a signed "above 9" comparison would let them through.
    const ULONG refused[] = {10, 11, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // The round without a graph has to come first, because nothing in the loop detaches the graph
    // again.
    for (bool attached : {false, true}) {
        if (attached) AttachGraph();
        for (ULONG command : refused) {
            SCOPED_TRACE(testing::Message() << "command 0x" << std::hex << command
                                            << (attached ? " with graph" : " without graph"));
            EXPECT_EQ(diseqc_->PositionerCommand(command, 1, 2), E_FAIL);
        }
    }
    // Not even a link was attempted.
    EXPECT_EQ(graph_.CallsOf("FindFilterByName"), 0);
    EXPECT_TRUE(Driver().Calls().empty());
}

TEST_F(PositionerTest, DriverResultsComeBackUnchanged) {
    // Differs from E_FAIL, so a plug-in that replaced the driver's error with a general one would
    // be noticed.
    const HRESULT kGenFailure = HRESULT_FROM_WIN32(ERROR_GEN_FAILURE);
    AttachGraph();

    Driver().SetResult("Get", kGenFailure);
    EXPECT_EQ(diseqc_->PositionerCommand(contract::kPositionerGoto, 3, 0), kGenFailure);
    // The failure comes from the driver itself, so the complete block must have been handed over
    // before it.
    ASSERT_EQ(Driver().CallsOf("Get"), 1);
    EXPECT_EQ(HexOf(Driver().Calls().back().block.data(), Driver().Calls().back().block.size()),
              ExpectedBlock({0xE0, 0x31, 0x6B, 0x03}));

    // Get succeeds again, which leaves the support question as the only possible source of the
    // failure. The calls are not cleared, so the count of 1 below is still the earlier Get.
    Driver().SetResult("Get", S_OK);
    Driver().SetResult("QuerySupported", E_FAIL);
    EXPECT_EQ(diseqc_->PositionerCommand(contract::kPositionerHalt, 0, 0), E_FAIL);
    EXPECT_EQ(Driver().CallsOf("Get"), 1);  // nothing more offered
}

TEST_F(PositionerTest, WithoutAGraphNothingIsSent) {
    const BYTE halt[] = {0xE0, 0x31, 0x60};
    // The exact code is left open; what counts is that positioner commands fail with the same one
    // as a raw message.
    const HRESULT unlinked = diseqc_->SendDiseqcMessage(halt, sizeof halt, 0, 0);
    EXPECT_TRUE(FAILED(unlinked));
    EXPECT_EQ(diseqc_->PositionerCommand(contract::kPositionerHalt, 0, 0), unlinked);
    EXPECT_EQ(diseqc_->PositionerCommand(contract::kPositionerGotoAngle, 1, 2), unlinked);
    EXPECT_TRUE(Driver().Calls().empty());
}

TEST_F(PositionerTest, CapabilityIsOne) {
    // Two different starting values, neither of them 1, show that the result is written on each
    // call and does not depend on what was there.
    LONG capability = 0x55555555;
    EXPECT_EQ(diseqc_->GetCapability(&capability), S_OK);
    EXPECT_EQ(capability, 1);
    capability = -7;
    EXPECT_EQ(diseqc_->GetCapability(&capability), S_OK);
    EXPECT_EQ(capability, 1);
    EXPECT_EQ(diseqc_->GetCapability(nullptr), E_POINTER);
    EXPECT_TRUE(Driver().Calls().empty());
}

}  // namespace
