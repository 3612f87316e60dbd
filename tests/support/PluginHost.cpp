#include "PluginHost.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

namespace support {

PluginModule& PluginModule::Instance() {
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

ULONG RefCountOf(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

}  // namespace support
