// "MotorPosition.ini" under more than one code page: a store under one code
// page never re-encodes what another wrote. This program runs under 1251,
// then under 65001 on the file the first run left, and under 932.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "HostContract.h"
#include "PluginHost.h"
#include "SimTuner.h"
#include "TestDataFolder.h"

namespace {

using support::ComPtr;
using support::TestDataFolder;
using Bytes = std::vector<BYTE>;

constexpr auto& kFile = contract::kPositionFile;
// "Astra" in Cyrillic letters, as code page 1251 writes it.
constexpr char kAstra1251[] = "\xC0\xF1\xF2\xF0\xE0";

// Where the run under 1251 leaves its file for the run under 65001.
std::string HandOver() { return support::CommonAppData() + "\\SatTunerRoundTrip.ini"; }

std::string ReadWhole(const std::string& path) {
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    CloseHandle(file);
    return bytes;
}

class CodePageRoundTrip : public testing::Test {
protected:
    void SetUp() override {
        const char* expected = getenv("SATTUNER_EXPECT_ACP");
        ASSERT_NE(expected, nullptr);
        ASSERT_EQ(GetACP(), static_cast<UINT>(atoi(expected)));
        ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
    }

    // Stores name through a new plug-in object; the messages the driver had.
    std::vector<Bytes> Store(const char* name, HRESULT expected = S_OK) {
        ComPtr<IBDAPlugin> plugin = support::CreatePlugin();
        EXPECT_EQ(plugin->SetFilterGraph(&graph_, 0), E_NOTIMPL);
        ComPtr<IDiseqcControl> store = support::DiseqcOf(plugin.Get());
        tuner_.Driver().ClearCalls();
        EXPECT_EQ(store->StorePosition(name), expected);
        std::vector<Bytes> sent;
        for (const sim::DriverBlock& block : tuner_.Driver().SentBlocks()) {
            sent.emplace_back(block.message, block.message + block.messageLength);
        }
        store.Reset();
        EXPECT_EQ(plugin.Detach()->Release(), 0u);
        return sent;
    }

    TestDataFolder data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
};

TEST_F(CodePageRoundTrip, AStoreLeavesAnotherCodePagesEntriesByteForByte) {
    switch (GetACP()) {
        case 1251: {
            EXPECT_EQ(Store(kAstra1251), (std::vector<Bytes>{{0xE0, 0x31, 0x6A, 1}}));
            const std::string file = data_.Read(kFile);
            EXPECT_EQ(file, std::string("[Position]\r\n0=1\r\n1=") + kAstra1251 + ",1\r\n");
            DeleteFileA(HandOver().c_str());
            ASSERT_TRUE(CopyFileA(data_.FilePath(kFile).c_str(), HandOver().c_str(), FALSE));
            break;
        }
        case CP_UTF8: {
            const std::string first = ReadWhole(HandOver());
            ASSERT_FALSE(first.empty()) << "the run under 1251 left no file";
            data_.Write(kFile, first);
            EXPECT_EQ(Store("Thor \xE2\x82\xAC"), (std::vector<Bytes>{{0xE0, 0x31, 0x6A, 2}}));
            EXPECT_EQ(data_.Read(kFile), std::string("[Position]\r\n0=2\r\n1=") + kAstra1251 +
                                             ",1\r\n2=Thor \xE2\x82\xAC,2\r\n");
            DeleteFileA(HandOver().c_str());
            break;
        }
        case 932: {
            // Written under 1252: a byte that 932 takes for the lead byte of a
            // pair stands before the comma.
            const std::string first = "[Position]\r\n0=1\r\n1=Caf\x82,1\r\n";
            data_.Write(kFile, first);
            // The positioner's slot 1 is taken, however 932 reads the line.
            EXPECT_EQ(Store("Thor"), (std::vector<Bytes>{{0xE0, 0x31, 0x6A, 2}}));
            EXPECT_EQ(data_.Read(kFile), "[Position]\r\n0=2\r\n1=Caf\x82,1\r\n2=Thor,2\r\n");
            EXPECT_EQ(Store("\x83\x41"), (std::vector<Bytes>{{0xE0, 0x31, 0x6A, 3}}));
            EXPECT_EQ(data_.Read(kFile),
                      "[Position]\r\n0=3\r\n1=Caf\x82,1\r\n2=Thor,2\r\n3=\x83\x41,3\r\n");
            break;
        }
        default:
            FAIL() << "no case for code page " << GetACP();
    }
}

}  // namespace
