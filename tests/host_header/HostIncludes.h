/* The headers of a DirectShow host's unit, in the order hosts include them,
 * with the plug-in's headers first (HOST_HEADER_FIRST) or last, and with
 * <initguid.h> before everything (HOST_WITH_INITGUID) or not. */
#ifdef HOST_WITH_INITGUID
#include <initguid.h>
#endif
#ifdef HOST_HEADER_FIRST
#include "SatTestTuner.h"
#include "SatTunerPlugin.h"
#endif

#include <dshow.h>
#include <ks.h>
#include <ksmedia.h>
#include <ksproxy.h>
#include <bdaiface.h>
#include <tuner.h>
/* dshow.h has included uuids.h already, and uuids.h has no include guard:
 * under <initguid.h> a second copy defines each of its GUIDs twice, with or
 * without the plug-in's header, so only the declaring units take it again. */
#ifndef HOST_WITH_INITGUID
#include <uuids.h>
#endif

#ifndef HOST_HEADER_FIRST
#include "SatTunerPlugin.h"
#include "SatTestTuner.h"
#endif
