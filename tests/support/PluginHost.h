// Reaching the plug-in as a host does: the DLL beside the test program,
// its two exports, and COM calls on the object it creates.
#pragma once

#include <windows.h>
#include <wrl/client.h>

#include <string>

#include "SatTunerPlugin.h"

namespace support {

using Microsoft::WRL::ComPtr;

// The plug-in DLL, loaded once per test program and kept loaded.
class PluginModule {
public:
    static PluginModule& Instance();

    HMODULE Handle() const { return module_; }
    CreateBDAPluginFn Create() const { return create_; }
    GetPluginIDListFn IdList() const { return idList_; }

private:
    PluginModule();
    HMODULE module_ = nullptr;
    CreateBDAPluginFn create_ = nullptr;
    GetPluginIDListFn idList_ = nullptr;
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

// The object's current reference count (AddRef, then Release).
ULONG RefCountOf(IUnknown* object);

// Full Windows path of the folder the test program runs from, with a
// trailing backslash.
std::string ProgramFolder();

}  // namespace support
