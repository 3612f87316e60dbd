// The registration writer on its own: what it answers when the module's
// file name can't be had, where no host's module handle can be faked.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "CSatTunerPlugin.h"
#include "HostContract.h"
#include "Module.h"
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

}  // namespace
