/*
 * Loads the plug-in DLL, looks up its two exports and unloads it on destruction, so pointers taken
 * from it must not outlive the object.
 */
#include "PluginLibrary.h"

#include "HostContract.h"

namespace sim {

namespace {

template <typename Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

PluginLibrary::PluginLibrary(const std::string& path) {
    module_ = LoadLibraryA(path.c_str());
    // Both export pointers stay null, so Loaded() is false.
    if (!module_) return;
    create_ = Export<CreateBDAPluginFn>(module_, contract::kCreateExport);
    idList_ = Export<GetPluginIDListFn>(module_, contract::kIdListExport);
}

PluginLibrary::~PluginLibrary() {
    if (module_) FreeLibrary(module_);
}

std::string ProgramFolder() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path, length);
    const size_t slash = folder.find_last_of('\\');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace sim
