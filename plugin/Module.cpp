// The module's entry points: the host finds the plug-in's class id and
// creates plug-in objects through these two exports only.
#include "Module.h"

#include <new>

#include "CSatTunerPlugin.h"
#include "InterfaceIds.h"
#include "SatTunerPlugin.h"

namespace sattuner {

HMODULE moduleHandle = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace sattuner

using sattuner::CSatTunerPlugin;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) sattuner::moduleHandle = module;
    return TRUE;
}

extern "C" ULONG WINAPI GetPluginIDList(GUID* list, ULONG capacity) {
    if (list && capacity >= 1) list[0] = CLSID_SatTunerPlugin;
    return 1;
}

extern "C" HRESULT WINAPI CreateBDAPlugin(const GUID* classId, IBDAPlugin** object) {
    if (!object) return E_POINTER;
    if (!classId) {
        *object = nullptr;
        return E_POINTER;
    }
    if (!IsEqualGUID(*classId, CLSID_SatTunerPlugin) &&
        !IsEqualGUID(*classId, CLSID_SatTunerKsProxy)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    CSatTunerPlugin* plugin = nullptr;
    try {
        plugin = new CSatTunerPlugin();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    IBDAPlugin* identity = plugin;
    identity->AddRef();
    const HRESULT hr =
        identity->QueryInterface(sattuner::kIID_IUnknown, reinterpret_cast<void**>(object));
    identity->Release();
    return hr;
}
