/* Links the C and the C++ unit, both built under <initguid.h>, with this
 * one, built without it: each GUID has one definition in the program, and
 * each language calls the other's objects slot by slot. */
#include "SatTunerPlugin.h"
#include "SlotProbe.h"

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
