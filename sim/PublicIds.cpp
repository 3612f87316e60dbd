// One definition of the identifiers SatTunerPlugin.h declares, for the
// programs that use the simulators (they see only the public header).
#include <initguid.h>

#include "SatTunerPlugin.h"
