/*
 * Gives the tests plug-in objects from the DLL and small helpers to query them. CreatePlugin gets
 * the export from the one shared PluginModule, and DiseqcOf asks the resulting object for its
 * second interface.
 */
#include "PluginHost.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

namespace support {

PluginModule& PluginModule::Instance() {
    // Constructed at the first call, so the library is loaded once and shared by all tests.
    static PluginModule module;
    return module;
}

PluginModule::PluginModule() : library_(sim::ProgramFolder() + "SatTunerPlugin.dll") {}

ComPtr<IBDAPlugin> CreatePlugin() {
    ComPtr<IBDAPlugin> plugin;
    CreateBDAPluginFn create = PluginModule::Instance().Create();
    EXPECT_NE(create, nullptr) << "SatTunerPlugin.dll or its export is missing";
    if (!create) return plugin;
    const HRESULT hr = create(&contract::kCLSID_SatTunerPlugin, plugin.GetAddressOf());
    EXPECT_EQ(hr, S_OK);
    return plugin;
}

ComPtr<IDiseqcControl> DiseqcOf(IUnknown* plugin) {
    return Query<IDiseqcControl>(plugin, contract::kIID_IDiseqcControl);
}

std::vector<std::string> PositionNames(IDiseqcControl* store) {
    std::vector<std::string> names;
    // If the call fails without writing a count, -1 keeps the loop from running.
    LONG count = -1;
    EXPECT_EQ(store->GetPositionCount(&count), S_OK);
    for (LONG i = 0; i < count; ++i) {
        char name[MAX_PATH] = {};
        EXPECT_EQ(store->GetPositionName(static_cast<ULONG>(i), name, sizeof name), S_OK);
        names.push_back(name);
    }
    return names;
}

ULONG RefCountOf(IUnknown* object) {
    // COM offers no way to read the count, so it is raised and the value after lowering it again
    // is returned.
    object->AddRef();
    return object->Release();
}

}  // namespace support
