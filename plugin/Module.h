// Module-wide state: the module's own handle, recorded at load.
#pragma once

#include <windows.h>

namespace sattuner {

extern HMODULE moduleHandle;

}  // namespace sattuner
