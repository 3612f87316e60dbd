// Module-wide state: the module's own handle, recorded at load.
#pragma once

#include <windows.h>

namespace sattuner {

// Written once, at process attach; the only module-wide value.
extern HMODULE moduleHandle;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace sattuner
