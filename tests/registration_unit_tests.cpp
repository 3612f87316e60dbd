// The registration writer on its own: what it answers when the module's
// file name can't be had, where no host's module handle can be faked, and
// when the platform says it wrote a key that never reached the file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>

#include "CSatTunerPlugin.h"
#include "HostContract.h"
#include "Module.h"
#include "SharedIniFile.h"
#include "TestDataFolder.h"

namespace {

constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";

// A handle that names no loaded module.
const HMODULE kNoModule = reinterpret_cast<HMODULE>(static_cast<uintptr_t>(0x7FFE0000));

TEST(RegistrationEntry, WithoutTheModulesFileNameItFailsAndWritesNothing) {
    support::TestDataFolder data;
    auto* plugin = new sattuner::CSatTunerPlugin();
    plugin->AddRef();
    const HRESULT expected = HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(plugin->WritePluginEntry(contract::kTunerFilterNameAnsi, "DVB_Satellite", kNoModule),
              expected);

    const HMODULE loaded = sattuner::moduleHandle;
    sattuner::moduleHandle = kNoModule;
    EXPECT_EQ(plugin->RegisterPlugin(), expected);
    sattuner::moduleHandle = loaded;
    EXPECT_FALSE(data.Exists(kRegistrationFile));
    EXPECT_FALSE(data.Exists("Plugins"));

    // The module this program is: written as usual.
    EXPECT_EQ(plugin->WritePluginEntry(contract::kTunerFilterNameAnsi, "DVB_Satellite", nullptr),
              S_OK);
    EXPECT_EQ(data.Read(kRegistrationFile),
              "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=registration_unit_tests.exe\r\n"
              "NetworkType=DVB_Satellite\r\n");
    EXPECT_EQ(plugin->Release(), 0u);
}

// A write the platform says it made, that never landed (a cache that was
// never written out, a share that lost it): the read-back catches it, the
// host hears of it, and the next registration writes the entry whole.
TEST(RegistrationEntry, AWriteThatNeverLandedIsAWriteFault) {
    const std::pair<const char*, const char*> entry[] = {{"Driver", "registration_unit_tests.exe"},
                                                         {"NetworkType", "DVB_Satellite"}};
    const struct {
        const char* what;
        const char* before;  // plugins.ini as it was, nullptr for none
        unsigned long lost;  // which in-place write is lost
        const char* after;   // what the file holds then
    } cases[] = {
        {"the driver, into a new file", nullptr, 1,
         "[KRVCard DVBS BDA Tuner/Demod]\r\nNetworkType=DVB_Satellite\r\n"},
        {"the network type, into a new file", nullptr, 2,
         "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=registration_unit_tests.exe\r\n"},
        {"the driver, over an older entry",
         "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=old.dll\r\nNetworkType=DVB_Satellite\r\n", 1,
         "[KRVCard DVBS BDA Tuner/Demod]\r\nDriver=old.dll\r\nNetworkType=DVB_Satellite\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        support::TestDataFolder data;
        if (c.before) {
            ASSERT_TRUE(CreateDirectoryA(data.Path().c_str(), nullptr));
            ASSERT_TRUE(CreateDirectoryA(data.FilePath("Plugins").c_str(), nullptr));
            data.Write(kRegistrationFile, c.before);
        }
        auto* plugin = new sattuner::CSatTunerPlugin();
        plugin->AddRef();
        sattuner::LoseInPlaceWriteForTests(c.lost);
        const HRESULT lost = plugin->RegisterPlugin();
        sattuner::LoseInPlaceWriteForTests(0);
        EXPECT_EQ(lost, HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
        EXPECT_EQ(data.Read(kRegistrationFile), c.after);

        EXPECT_EQ(plugin->RegisterPlugin(), S_OK);
        for (const auto& [key, value] : entry) {
            char written[MAX_PATH] = {};
            GetPrivateProfileStringA(contract::kTunerFilterNameAnsi, key, "", written, MAX_PATH,
                                     data.FilePath(kRegistrationFile).c_str());
            EXPECT_STREQ(written, value) << key;
        }
        EXPECT_EQ(plugin->Release(), 0u);
    }
}

}  // namespace
