// Loading the plug-in DLL as a host does: by path, then its two exports.
#pragma once

#include <windows.h>

#include <string>

#include "SatTunerPlugin.h"

namespace sim {

class PluginLibrary {
public:
    // Loads the DLL at path (a full path or a name beside the program).
    explicit PluginLibrary(const std::string& path);
    ~PluginLibrary();
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // True when the DLL loaded and both exports were found.
    bool Loaded() const { return module_ && create_ && idList_; }
    HMODULE Handle() const { return module_; }
    CreateBDAPluginFn Create() const { return create_; }
    GetPluginIDListFn IdList() const { return idList_; }

private:
    HMODULE module_ = nullptr;
    CreateBDAPluginFn create_ = nullptr;
    GetPluginIDListFn idList_ = nullptr;
};

// Full path of the folder the running program sits in, with a trailing backslash.
std::string ProgramFolder();

}  // namespace sim
