// The one way requests reach the card's driver: a 188-byte block handed to
// property 0 of the vendor set, as both instance and property data of Get.
#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

HRESULT CSatTunerPlugin::SendBlock(TunerExtBlock& block) {
    // Asked before every request; any success lets the request go, since
    // drivers differ in the support bits they report.
    DWORD support = 0;
    RETURN_IF_FAILED(tunerProperties->QuerySupported(KSPROPSETID_TunerExt, 0, &support));
    DWORD returned = 0;
    return tunerProperties->Get(KSPROPSETID_TunerExt, 0, &block, sizeof block, &block, sizeof block,
                                &returned);
}

}  // namespace sattuner
