// The host plug-in interface: registration in the host's plug-in list, the
// host's filter graph, and the reserved slot.
#include <shlwapi.h>

#include "CSatTunerPlugin.h"
#include "DataPath.h"
#include "Module.h"

namespace sattuner {

namespace {

constexpr char kPluginSection[] = SATTUNER_FILTER_NAME_A;
constexpr char kNetworkType[] = "DVB_Satellite";
constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::RegisterPlugin() {
    WritePluginEntry(kPluginSection, kNetworkType, moduleHandle);
    return S_OK;
}

int CSatTunerPlugin::WritePluginEntry(const char* section, const char* networkType,
                                      HMODULE module) {
    char modulePath[MAX_PATH] = {};
    char registrationPath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, modulePath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return 0;
    ResolveDataPath(registrationPath, MAX_PATH, kRegistrationFile);
    // Without a data folder there is no file to write: a bare name would
    // send the entry into the Windows folder.
    if (registrationPath[0] == '\0') return 1;
    const char* fileName = PathFindFileNameA(modulePath);
    WritePrivateProfileStringA(section, "Driver", fileName, registrationPath);
    WritePrivateProfileStringA(section, "NetworkType", networkType, registrationPath);
    return 1;
}

// Answers E_NOTIMPL although the graph is now held: hosts expect that code.
HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SetFilterGraph(IFilterGraph* graph, LONG) {
    if (!graph) return E_POINTER;
    Microsoft::WRL::ComPtr<IFilterGraph> incoming(graph);  // taken before the old one goes
    filterGraph.Reset();
    filterGraph.Swap(incoming);
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::ReleaseFilterGraph() {
    tunerProperties.Reset();
    filterGraph.Reset();
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::Reserved(LONG) { return E_NOTIMPL; }

}  // namespace sattuner
