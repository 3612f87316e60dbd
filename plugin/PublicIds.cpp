// The module's one definition of the identifiers SatTunerPlugin.h declares.
// The platform's headers come before <initguid.h>, so that only the
// product's own GUIDs are defined here, not the platform's hundreds that
// the module never uses.
#include <windows.h>
#include <oaidl.h>
#include <strmif.h>
#include <tuner.h>

#include <initguid.h>

#include "SatTunerPlugin.h"
