// Names in the ANSI code page the machine runs with: this program runs under
// 1252, 932 and 65001 (UTF-8). A name longer than its field is cut where a
// character ends, never inside one, and position names match only byte for
// byte inside multi-byte characters.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;

constexpr size_t kFieldBytes = 259;  // a name field without its terminator

// One character of the code page in use, as wide text and as its ANSI
// bytes, with a letter-like byte inside it where the code page has one.
struct Sample {
    UINT codePage;
    std::wstring wide;
    std::string ansi;
    std::string lookalike;  // another character: the same bytes but one letter's case
};

Sample SampleForThisCodePage() {
    switch (GetACP()) {
        case 932:  // katakana A: 83 41, its trail byte is 'A'; 83 61 is another character
            return {932, L"\x30A2", "\x83\x41", "\x83\x61"};
        case CP_UTF8:  // the euro sign: E2 82 AC
            return {CP_UTF8, L"\x20AC", "\xE2\x82\xAC", ""};
        default:  // e acute, one byte in 1252
            return {GetACP(), L"\x00E9", "\xE9", ""};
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

TEST(CodePageNames, ALongNameIsCutWhereACharacterEnds) {
    const Sample sample = SampleForThisCodePage();
    SCOPED_TRACE("code page " + std::to_string(sample.codePage));
    const size_t characters = 300;
    ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
    ASSERT_EQ(plugin->put_Name(Repeat(sample.wide, characters).c_str()), S_OK);
    BSTR name = nullptr;
    ASSERT_EQ(plugin->get_Name(&name), S_OK);
    ASSERT_NE(name, nullptr);
    const size_t kept = kFieldBytes / sample.ansi.size();
    EXPECT_EQ(std::wstring(name), Repeat(sample.wide, kept))
        << "kept " << SysStringLen(name) << " characters";
    SysFreeString(name);

    // A name that fits comes back whole.
    ASSERT_EQ(plugin->put_Name(Repeat(sample.wide, 3).c_str()), S_OK);
    ASSERT_EQ(plugin->get_Name(&name), S_OK);
    EXPECT_EQ(std::wstring(name), Repeat(sample.wide, 3));
    SysFreeString(name);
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
    const Sample sample = SampleForThisCodePage();
    SCOPED_TRACE("code page " + std::to_string(sample.codePage));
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
    const Sample sample = SampleForThisCodePage();
    SCOPED_TRACE("code page " + std::to_string(sample.codePage));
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

}  // namespace
