// A bounded, seeded fuzz run: random "MotorPosition.ini" contents into the
// loader, and random sequences of host calls with random arguments into
// every operation. Checked: no crash, every block the driver got well
// formed, the store's answers consistent, every count back where it started.
//
// SATTUNER_FUZZ_COUNT sets the number of cases of each kind (default small,
// for every test run); SATTUNER_FUZZ_SEED picks another seed. A failure
// prints the seed and the case so that it can be played again.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "GuardedBuffer.h"
#include "HostTuneRequest.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::GuardedBuffer;

constexpr auto& kPositionFile = contract::kPositionFile;
// However large the count, a run stops taking new cases after this long.
constexpr ULONGLONG kTimeBudgetMs = 10 * 60 * 1000;

unsigned long EnvNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    return std::strtoul(text, nullptr, 0);
}

class Fuzz {
public:
    explicit Fuzz(unsigned long seed) : random_(seed) {}

    int Below(int end) { return std::uniform_int_distribution<int>(0, end - 1)(random_); }
    bool OneIn(int n) { return Below(n) == 0; }

    // A number from the places that matter: small, at the edges of its
    // type, at the ends of the plug-in's ranges, or anything.
    LONG Number() {
        static const LONG kEdges[] = {
            0,   1,   -1,    2,     3,   4,   9,    10,   127,        128,
            255, 256, 0x1FF, 65535, 151, 152, -128, -255, 2147483647, -2147483647 - 1};
        switch (Below(3)) {
            case 0:
                return kEdges[Below(static_cast<int>(std::size(kEdges)))];
            case 1:
                return Below(300) - 20;
            default:
                return static_cast<LONG>(random_());
        }
    }

    // Bytes of a name or an INI line: mostly letters, and every character
    // that means something in the file or to a code page.
    std::string Text() {
        static const int kLengths[] = {0, 1, 5, 12, 254, 255, 256, 258, 259, 260, 1000};
        const int length =
            OneIn(3) ? kLengths[Below(static_cast<int>(std::size(kLengths)))] : Below(24);
        static const char kSpecial[] = ",=[];\r\n\t \"\\\x81\x82\x9F\xE0\xFC\xFF\x01";
        std::string text;
        for (int i = 0; i < length; ++i) {
            if (OneIn(4)) {
                text += kSpecial[Below(static_cast<int>(sizeof kSpecial - 1))];
            } else {
                text += static_cast<char>('A' + Below(26) + (OneIn(2) ? 32 : 0));
            }
        }
        return text;
    }

    // A position file: often well formed, sometimes broken in every way
    // the loader has to survive.
    std::string PositionFile() {
        std::string file;
        if (OneIn(8)) {  // plain junk
            const int size = Below(2000);
            for (int i = 0; i < size; ++i) file += static_cast<char>(random_());
            return file;
        }
        if (!OneIn(10)) file += OneIn(8) ? "[position]\r\n" : "[Position]\r\n";
        const int entries = Below(40);
        if (!OneIn(8)) file += "0=" + CountText(entries) + "\r\n";
        for (int k = 1; k <= entries; ++k) {
            const int key = OneIn(10) ? static_cast<int>(Number()) : k;
            std::string line = std::to_string(key) + "=";
            switch (Below(6)) {
                case 0:
                    line += Text();
                    break;  // no comma, or several
                case 1:
                    line += Text() + "," + std::to_string(Number());
                    break;
                default:
                    line += "Sat " + std::to_string(k) + "," + std::to_string(k % 130);
                    break;
            }
            file += line + (OneIn(10) ? "\n" : "\r\n");
        }
        if (OneIn(6)) file += "[Other]\r\n0=5\r\n1=Elsewhere,3\r\n";
        return file;
    }

private:
    // The count key: mostly the number of entries, or near it, or negative,
    // or junk. Huge counts (every missing entry read up to the cap) are the
    // damaged-file suite's; here one in forty keeps the run short.
    std::string CountText(int entries) {
        switch (Below(8)) {
            case 0:
                return std::to_string(entries + Below(10) - 5);
            case 1:
                return std::to_string(-Below(1000));
            case 2:
                return OneIn(5) ? std::to_string(Number()) : Text();
            default:
                return std::to_string(entries);
        }
    }

    std::mt19937 random_;
};

// The store's answers after a load, or after any sequence of calls: the
// count fits, every listed name is readable, fits a buffer of its own
// length and is found again by name.
void ExpectConsistentStore(IDiseqcControl* diseqc) {
    LONG count = -1;
    ASSERT_EQ(diseqc->GetPositionCount(&count), S_OK);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 10000);
    for (LONG i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        ASSERT_EQ(diseqc->GetPositionName(static_cast<ULONG>(i), name, MAX_PATH), S_OK) << i;
        const size_t length = strnlen(name, MAX_PATH);
        ASSERT_LT(length, static_cast<size_t>(MAX_PATH)) << "name " << i << " not terminated";
        GuardedBuffer exact(length + 1, 0xCC);
        EXPECT_EQ(diseqc->GetPositionName(static_cast<ULONG>(i), exact.Chars(),
                                          static_cast<ULONG>(exact.Size())),
                  S_OK);
        EXPECT_EQ(std::string(exact.Chars()), name);
        LONG number = -1;
        EXPECT_EQ(diseqc->FindPosition(name, &number), S_OK) << name;
    }
    char past[8];
    EXPECT_TRUE(FAILED(diseqc->GetPositionName(static_cast<ULONG>(count), past, sizeof past)));
}

// Every block the driver accepted, and every one it was offered, is one
// whole request: a known command and a message length inside the block.
void ExpectWellFormedBlocks(sim::SimDriver& driver) {
    for (const sim::DriverCall& call : driver.Calls()) {
        if (call.kind != sim::DriverCall::Kind::Get) continue;
        EXPECT_EQ(call.instanceSize, contract::kBlockSize);
        EXPECT_EQ(call.dataSize, contract::kBlockSize);
        EXPECT_TRUE(call.sameBlock);
        EXPECT_EQ(call.returnedPreset, 0u);
        ASSERT_EQ(call.block.size(), contract::kBlockSize);
        EXPECT_LE(sim::DriverBlock::Decode(call.block).messageLength, contract::kMessageCapacity);
    }
    driver.ClearCalls();
}

class FuzzRun : public testing::Test {
protected:
    void SetUp() override {
        seed_ = EnvNumber("SATTUNER_FUZZ_SEED", 20261222);
        count_ = EnvNumber("SATTUNER_FUZZ_COUNT", 150);
        started_ = GetTickCount64();
    }
    bool OutOfTime() const { return GetTickCount64() - started_ > kTimeBudgetMs; }

    unsigned long seed_ = 0;
    unsigned long count_ = 0;
    ULONGLONG started_ = 0;
};

TEST_F(FuzzRun, RandomPositionFilesLoadIntoAConsistentStoreAndStayUntouched) {
    Fuzz fuzz(seed_);
    support::TestDataFolder data;
    unsigned long cases = 0;
    for (; cases < count_ && !OutOfTime(); ++cases) {
        const std::string file = fuzz.PositionFile();
        SCOPED_TRACE(testing::Message() << "seed " << seed_ << ", file case " << cases);
        data.Write(kPositionFile, file);
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        ASSERT_TRUE(plugin);
        ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
        ASSERT_TRUE(diseqc);
        ExpectConsistentStore(diseqc.Get());
        EXPECT_EQ(data.Read(kPositionFile), file) << "loading changed the file";
        diseqc.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
        if (HasFailure()) return;
    }
    printf("  %lu position files, seed %lu\n", cases, seed_);
}

// One random host call with random arguments. Null pointers are handed in
// too: the plug-in must refuse them, not crash.
void RandomCall(Fuzz& fuzz, IBDAPlugin* plugin, IDiseqcControl* diseqc, sim::FakeGraph& graph,
                sim::HostTuneRequest& host) {
    switch (fuzz.Below(13)) {
        case 0:
            diseqc->SetSwitch(static_cast<ULONG>(fuzz.Number()), static_cast<ULONG>(fuzz.Number()));
            break;
        case 1: {
            // The buffer holds every byte the call is allowed to read.
            static const ULONG kLengths[] = {0, 1, 3, 4, 6, 150, 151, 152, 188, 0xFFFFFFFF};
            const ULONG length =
                fuzz.OneIn(2) ? kLengths[fuzz.Below(10)] : static_cast<ULONG>(fuzz.Below(160));
            GuardedBuffer bytes(
                length <= contract::kMessageCapacity ? length : contract::kMessageCapacity,
                static_cast<BYTE>(fuzz.Below(256)));
            diseqc->SendDiseqcMessage(fuzz.OneIn(10) ? nullptr : bytes.Data(), length,
                                      static_cast<ULONG>(fuzz.Number()),
                                      static_cast<ULONG>(fuzz.Number()));
            break;
        }
        case 2:
            diseqc->PositionerCommand(
                static_cast<ULONG>(fuzz.OneIn(2) ? fuzz.Below(12) : fuzz.Number()),
                static_cast<BYTE>(fuzz.Number()), static_cast<BYTE>(fuzz.Number()));
            break;
        case 3: {
            const ULONG size = static_cast<ULONG>(fuzz.Below(300));
            GuardedBuffer name(size);
            diseqc->GetPositionName(
                static_cast<ULONG>(fuzz.OneIn(2) ? fuzz.Below(20) : fuzz.Number()),
                fuzz.OneIn(10) ? nullptr : name.Chars(), size);
            break;
        }
        case 4: {
            const std::string name = fuzz.Text();
            diseqc->StorePosition(fuzz.OneIn(10) ? nullptr : name.c_str());
            break;
        }
        case 5: {
            const std::string name =
                fuzz.OneIn(2) ? "Sat " + std::to_string(fuzz.Below(5)) : fuzz.Text();
            LONG number = 0;
            diseqc->FindPosition(fuzz.OneIn(10) ? nullptr : name.c_str(),
                                 fuzz.OneIn(10) ? nullptr : &number);
            break;
        }
        case 6: {
            const std::string name = fuzz.Text();
            diseqc->GotoPositionByName(fuzz.OneIn(10) ? nullptr : name.c_str());
            break;
        }
        case 7:
            diseqc->GotoPosition(fuzz.Number());
            break;
        case 8: {
            LONG value = 0;
            fuzz.OneIn(2) ? diseqc->GetCapability(fuzz.OneIn(5) ? nullptr : &value)
                          : diseqc->GetPositionCount(fuzz.OneIn(5) ? nullptr : &value);
            break;
        }
        case 9: {
            host.Set(fuzz.Number(), fuzz.Number(), static_cast<Polarisation>(fuzz.Below(5) - 1),
                     fuzz.Number(), fuzz.Number(), fuzz.Number(), fuzz.Number(), fuzz.Number());
            if (fuzz.OneIn(4)) {  // a value of some other type, as a careless host sends
                VARIANT other;
                VariantInit(&other);
                other.vt = fuzz.OneIn(2) ? VT_I2 : VT_UI4;
                other.ulVal = static_cast<ULONG>(fuzz.Number());
                if (other.vt == VT_I2) other.iVal = static_cast<SHORT>(fuzz.Number());
                host.component.SetValue(
                    fuzz.OneIn(2) ? contract::kLnbSwitchType : contract::kMotorPosition, other);
            }
            plugin->Tune(fuzz.OneIn(12) ? nullptr : &host.request);
            host.component.ForgetHandedOut();
            break;
        }
        case 10:
            if (fuzz.OneIn(2)) {
                plugin->SetFilterGraph(fuzz.OneIn(8) ? nullptr : &graph, fuzz.Number());
            } else {
                plugin->ReleaseFilterGraph();
            }
            break;
        case 11: {
            const std::string text = fuzz.Text();
            const std::wstring wide(text.begin(), text.end());
            plugin->put_Name(fuzz.OneIn(8) ? nullptr : wide.c_str());
            BSTR name = nullptr;
            plugin->get_Name(fuzz.OneIn(8) ? nullptr : &name);
            SysFreeString(name);
            break;
        }
        default:
            plugin->Reserved(fuzz.Number());
            break;
    }
}

TEST_F(FuzzRun, RandomCallSequencesKeepTheObjectSoundAndEveryCountBalanced) {
    Fuzz fuzz(seed_ ^ 0x5A5A5A5Au);
    constexpr int kCallsPerSequence = 25;
    unsigned long sequences = 0;
    for (; sequences < count_ && !OutOfTime(); ++sequences) {
        SCOPED_TRACE(testing::Message() << "seed " << seed_ << ", call sequence " << sequences);
        support::TestDataFolder data;
        data.Write(kPositionFile, fuzz.PositionFile());
        sim::SimTunerFilter tuner;
        sim::FakeGraph graph;
        ASSERT_EQ(graph.AddFilter(&tuner, contract::kTunerFilterName), S_OK);
        const LONG graphRefs = graph.RefCount();
        const LONG tunerRefs = tuner.RefCount();
        {
            sim::HostTuneRequest host;
            ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
            ASSERT_TRUE(plugin);
            ComPtr<IDiseqcControl> diseqc = support::DiseqcOf(plugin.Get());
            ASSERT_TRUE(diseqc);
            if (fuzz.OneIn(2)) plugin->SetFilterGraph(&graph, 0);
            for (int call = 0; call < kCallsPerSequence; ++call) {
                RandomCall(fuzz, plugin.Get(), diseqc.Get(), graph, host);
                ExpectWellFormedBlocks(tuner.Driver());
                if (HasFailure()) return;
            }
            ExpectConsistentStore(diseqc.Get());
            diseqc.Reset();
            EXPECT_EQ(plugin.Detach()->Release(), 0u);
            EXPECT_TRUE(host.Balanced());
        }
        EXPECT_EQ(graph.RefCount(), graphRefs);
        EXPECT_EQ(tuner.RefCount(), tunerRefs);
        EXPECT_EQ(tuner.OutstandingReferences(), 0);
        if (HasFailure()) return;
    }
    printf("  %lu call sequences of %d calls, seed %lu\n", sequences, kCallsPerSequence, seed_);
}

}  // namespace
