// Names in the ANSI code page the machine runs with: this program runs under
// 1252, 932 and 65001 (UTF-8). A name longer than its field is cut where a
// character ends, never inside one, and position names match only byte for
// byte inside multi-byte characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;

constexpr size_t kFieldBytes = 259;  // a name field without its terminator

// Characters of the code page in use, one of every length it has, as wide
// text and as their ANSI bytes; the first has a letter-like byte inside it
// where the code page has one.
struct Sample {
    std::wstring wide;
    std::string ansi;
    std::string lookalike;  // another character: the same bytes but one letter's case
};

std::vector<Sample> SamplesForThisCodePage() {
    switch (GetACP()) {
        case 932:
            return {
                {L"\x30A2", "\x83\x41", "\x83\x61"},  // katakana A: its trail byte is 'A'
                {L"\x8868", "\x95\x5C", ""},          // its trail byte is the backslash
                {L"\xFF71", "\xB1", ""},              // half-width katakana A: one byte
            };
        case CP_UTF8:
            return {
                {L"\x20AC", "\xE2\x82\xAC", ""},            // the euro sign
                {L"\x00FC", "\xC3\xBC", ""},                // u with diaeresis
                {L"\xD83D\xDE00", "\xF0\x9F\x98\x80", ""},  // beyond 16 bits
                {L"a", "a", ""},
            };
        default:  // e acute, one byte in 1252
            return {{L"\x00E9", "\xE9", ""}};
    }
}

// Bytes that the code page in use can't turn into text and back unchanged;
// the profile functions would write other bytes into the file.
std::vector<std::string> UnfaithfulNamesForThisCodePage() {
    switch (GetACP()) {
        case 932:
            return {
                "Sat \x81\x20"
                "East",           // a lead byte without a trail byte
                "\x85\x40 West",  // a pair the code page leaves undefined
                "\xEB\x40",
                "Astra\x81",  // cut after a lead byte
            };
        case CP_UTF8:
            return {
                "T\xFCrksat 42E",  // a Latin-1 byte
                std::string(200, '\xFF'),
                "\xC0\xAF",          // an overlong form
                "\xED\xA0\x80",      // half a surrogate pair
                "Euro \xE2\x82",     // cut short
                "\xF4\x90\x80\x80",  // beyond U+10FFFF
            };
        default:
            return {};
    }
}

std::string Repeat(const std::string& text, size_t times) {
    std::string result;
    for (size_t i = 0; i < times; ++i) result += text;
    return result;
}

std::wstring Repeat(const std::wstring& text, size_t times) {
    std::wstring result;
    for (size_t i = 0; i < times; ++i) result += text;
    return result;
}

TEST(CodePageNames, ThisRunsUnderTheCodePageItWasStartedFor) {
    const char* expected = getenv("SATTUNER_EXPECT_ACP");
    if (!expected) GTEST_SKIP() << "no code page asked for";
    EXPECT_EQ(GetACP(), static_cast<UINT>(atoi(expected)));
}

// 300 characters of each length: as many whole ones as 259 bytes hold come
// back (64 of four bytes, 86 of three, 129 of two, 259 of one).
TEST(CodePageNames, ALongNameIsCutWhereACharacterEnds) {
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    for (const Sample& sample : SamplesForThisCodePage()) {
        SCOPED_TRACE("code page " + std::to_string(GetACP()) + ", " +
                     std::to_string(sample.ansi.size()) + "-byte characters");
        const size_t characters = 300;
        ASSERT_EQ(plugin->put_Name(Repeat(sample.wide, characters).c_str()), S_OK);
        BSTR name = nullptr;
        ASSERT_EQ(plugin->get_Name(&name), S_OK);
        ASSERT_NE(name, nullptr);
        const size_t kept = kFieldBytes / sample.ansi.size();
        EXPECT_EQ(std::wstring(name), Repeat(sample.wide, kept))
            << "kept " << SysStringLen(name) << " UTF-16 units";
        SysFreeString(name);

        // A name that fits comes back whole.
        ASSERT_EQ(plugin->put_Name(Repeat(sample.wide, 3).c_str()), S_OK);
        ASSERT_EQ(plugin->get_Name(&name), S_OK);
        EXPECT_EQ(std::wstring(name), Repeat(sample.wide, 3));
        SysFreeString(name);
    }
}

class CodePagePositions : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
        plugin_ = support::CreatePlugin();
        diseqc_ = support::DiseqcOf(plugin_.Get());
        ASSERT_EQ(plugin_->SetFilterGraph(&graph_, 0), E_NOTIMPL);
    }
    void TearDown() override {
        diseqc_.Reset();
        plugin_.Reset();
    }

    support::TestDataFolder data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
    ComPtr<IBDAPlugin> plugin_;
    ComPtr<IDiseqcControl> diseqc_;
};

TEST_F(CodePagePositions, NamesMatchByteForByteInsideACharacterAndIgnoreCaseOutside) {
    const Sample sample = SamplesForThisCodePage().front();
    SCOPED_TRACE("code page " + std::to_string(GetACP()));
    const std::string name = "Sat " + sample.ansi + " east";
    ASSERT_EQ(diseqc_->StorePosition(name.c_str()), S_OK);
    LONG number = 0;
    EXPECT_EQ(diseqc_->FindPosition(("SAT " + sample.ansi + " EAST").c_str(), &number), S_OK);
    EXPECT_EQ(number, 1);
    if (!sample.lookalike.empty()) {
        EXPECT_EQ(diseqc_->FindPosition(("Sat " + sample.lookalike + " east").c_str(), &number),
                  E_FAIL)
            << "a byte inside a character was matched regardless of case";
    }
}

TEST_F(CodePagePositions, ALongNameInTheFileIsCutWhereACharacterEnds) {
    for (const Sample& sample : SamplesForThisCodePage()) {
        SCOPED_TRACE("code page " + std::to_string(GetACP()) + ", " +
                     std::to_string(sample.ansi.size()) + "-byte characters");
        // 300 bytes of whole characters and no comma: more than one entry holds.
        const std::string longName = Repeat(sample.ansi, 300 / sample.ansi.size());
        data_.Write("MotorPosition.ini", "[Position]\r\n0=1\r\n1=" + longName + "\r\n");
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        char listed[MAX_PATH] = {};
        ASSERT_EQ(diseqc->GetPositionName(0, listed, sizeof listed), S_OK);
        const std::string kept = listed;
        EXPECT_LE(kept.size(), kFieldBytes);
        EXPECT_EQ(kept.size() % sample.ansi.size(), 0u) << "cut inside a character";
        EXPECT_EQ(longName.compare(0, kept.size(), kept), 0) << "not a prefix of the stored name";
    }
}

// A name the file would give back as other bytes is refused before the
// positioner is told anything, and nothing is written.
TEST_F(CodePagePositions, NamesTheFileCannotGiveBackAreRefusedBeforeAnyCommand) {
    SCOPED_TRACE("code page " + std::to_string(GetACP()));
    for (const std::string& name : UnfaithfulNamesForThisCodePage()) {
        EXPECT_EQ(diseqc_->StorePosition(name.c_str()), E_INVALIDARG) << name.substr(0, 12);
    }
    EXPECT_TRUE(tuner_.Driver().Calls().empty());
    EXPECT_FALSE(data_.Exists("MotorPosition.ini"));
    LONG count = -1;
    EXPECT_EQ(diseqc_->GetPositionCount(&count), S_OK);
    EXPECT_EQ(count, 0);
}

// The entry (name, comma, number) holds at most 259 bytes, whatever the
// characters; each name that fits comes back byte for byte from the file.
TEST_F(CodePagePositions, TheLengthLimitCountsTheBytesTheFileHolds) {
    std::vector<std::string> stored;
    for (const Sample& sample : SamplesForThisCodePage()) {
        SCOPED_TRACE("code page " + std::to_string(GetACP()) + ", " +
                     std::to_string(sample.ansi.size()) + "-byte characters");
        const size_t size = sample.ansi.size();
        // Numbers stay below 10 here, so the entry adds two bytes.
        const std::string longest = Repeat(sample.ansi, (kFieldBytes - 2) / size);
        const std::string tooLong = Repeat(sample.ansi, (kFieldBytes - 2) / size + 1);
        EXPECT_EQ(diseqc_->StorePosition(tooLong.c_str()), E_INVALIDARG);
        EXPECT_EQ(diseqc_->StorePosition(longest.c_str()), S_OK);
        stored.push_back(longest);
        const std::string shortName = "Sat " + sample.ansi + " 42E";
        EXPECT_EQ(diseqc_->StorePosition(shortName.c_str()), S_OK);
        stored.push_back(shortName);
    }
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ComPtr<IDiseqcControl> reopened = support::DiseqcOf(plugin.Get());
    EXPECT_EQ(support::PositionNames(reopened.Get()), stored);
    reopened.Reset();
    EXPECT_EQ(plugin.Detach()->Release(), 0u);
}

}  // namespace
