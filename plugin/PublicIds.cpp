// The module's one definition of the identifiers SatTunerPlugin.h declares.
#include <initguid.h>

#include "SatTunerPlugin.h"
