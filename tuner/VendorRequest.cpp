// The one way requests reach the card's driver: a 188-byte block handed to
// property 0 of the vendor set, as both instance and property data of Get.
#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

DriverOutcome CSatTunerPlugin::SendBlock(TunerExtBlock& block) {
    // Asked before every request; any success lets the request go, since
    // drivers differ in the support bits they report.
    DWORD support = 0;
    const HRESULT supported = tunerProperties->QuerySupported(KSPROPSETID_TunerExt, 0, &support);
    if (FAILED(supported)) return {supported, false};
    DWORD returned = 0;
    return {tunerProperties->Get(KSPROPSETID_TunerExt, 0, &block, sizeof block, &block,
                                 sizeof block, &returned),
            true};
}

}  // namespace sattuner
