// The module's entry points: the host finds the plug-in's class id and
// creates plug-in objects through these two exports only.
#include "Module.h"

#include <new>

#include "CSatTunerPlugin.h"
#include "ComResult.h"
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

extern "C" ULONG WINAPI GetPluginIDList(GUID* list, ULONG capacity) noexcept {
    if (list && capacity >= 1) list[0] = CLSID_SatTunerPlugin;
    return 1;
}

extern "C" HRESULT WINAPI CreateBDAPlugin(const GUID* classId, IBDAPlugin** object) noexcept {
    return sattuner::GuardCom([&]() -> HRESULT {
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
        // A failed allocation leaves the host's pointer as it was.
        IBDAPlugin* identity = new (std::nothrow) CSatTunerPlugin();
        if (!identity) return E_OUTOFMEMORY;
        identity->AddRef();
        const HRESULT hr =
            identity->QueryInterface(sattuner::kIID_IUnknown, reinterpret_cast<void**>(object));
        identity->Release();
        return hr;
    });
}
