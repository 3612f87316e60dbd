/* Links the C and the C++ unit, both built under <initguid.h>, with this
 * one, built without it: each GUID has one definition in the program, and
 * each language calls the other's objects slot by slot. This unit is a host
 * that declares one of the interfaces itself, and that wants none of the
 * names of 1.0 without the prefix. */
#include <windows.h>

#define __ITuneProperty_FWD_DEFINED__
#define __ITuneProperty_INTERFACE_DEFINED__
typedef struct ITuneProperty ITuneProperty;
struct ITuneProperty {
    const void* hostOwnTable;
};

#define SATTUNER_NO_1_0_NAMES
#include "SatTunerPlugin.h"
#include "SlotProbe.h"

#if defined(SWITCH_COMMITTED) || defined(POSITIONER_GOTO) || defined(TUNEREXT_CMD_DISEQC) || \
    defined(HOSTQUERY_PROPERTY_ID)
#error "SATTUNER_NO_1_0_NAMES leaves the names of 1.0 out"
#endif

#include <stdio.h>

int main(void) {
    int failures = CxxChecks() + CCallsProbes() + CxxCallsProperty(CProperty());
    if (CPropertyReferences() != 0) {
        printf("C: property references not back at 0\n");
        ++failures;
    }
    if (!IsEqualGUID(&CLSID_SatTunerKsProxy, &CLSID_SatTunerPlugin) && failures == 0) {
        printf("host header: C and C++ agree on every slot\n");
        return 0;
    }
    printf("host header: %d failures\n", failures);
    return 1;
}
