// Reaching the plug-in as a host does: the DLL beside the test program,
// its two exports, and COM calls on the object it creates.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>
#include <vector>

#include "HostContract.h"
#include "PluginLibrary.h"
#include "SatTunerPlugin.h"

namespace support {

using Microsoft::WRL::ComPtr;

// The plug-in DLL, loaded once per test program and kept loaded.
class PluginModule {
public:
    static PluginModule& Instance();

    HMODULE Handle() const { return library_.Handle(); }
    CreateBDAPluginFn Create() const { return library_.Create(); }
    GetPluginIDListFn IdList() const { return library_.IdList(); }

private:
    PluginModule();
    sim::PluginLibrary library_;
};

// A new plug-in object through CreateBDAPlugin (fails the test otherwise).
ComPtr<IBDAPlugin> CreatePlugin();

template <typename Interface>
ComPtr<Interface> Query(IUnknown* object, REFIID iid) {
    ComPtr<Interface> result;
    if (object) object->QueryInterface(iid, reinterpret_cast<void**>(result.GetAddressOf()));
    return result;
}

ComPtr<IDiseqcControl> DiseqcOf(IUnknown* plugin);

// The stored positions' names, in the order the object lists them.
std::vector<std::string> PositionNames(IDiseqcControl* store);

// The object's current reference count (AddRef, then Release).
ULONG RefCountOf(IUnknown* object);

}  // namespace support
