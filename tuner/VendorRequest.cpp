// The one way requests reach the card's driver: a 188-byte block handed to
// property 0 of the vendor set, as both instance and property data of Get.
#include "CSatTunerPlugin.h"
#include "ComResult.h"
#include "MessageMeaning.h"

namespace sattuner {

namespace {

DriverOutcome HandToDriver(IKsPropertySet* driver, TunerExtBlock& block) {
    // Asked before every request; any success lets the request go, since
    // drivers differ in the support bits they report.
    DWORD support = 0;
    const HRESULT supported = driver->QuerySupported(KSPROPSETID_TunerExt, 0, &support);
    if (FAILED(supported)) return {supported, false};
    DWORD returned = 0;
    return {
        driver->Get(KSPROPSETID_TunerExt, 0, &block, sizeof block, &block, sizeof block, &returned),
        true};
}

}  // namespace

DriverOutcome CSatTunerPlugin::SendBlock(TunerExtBlock& block) {
    if (!trace.On()) return HandToDriver(tunerProperties.Get(), block);
    // Described as it goes out: the driver may write into the block.
    TraceText described;
    DescribeBlock(block, described);
    const DriverOutcome outcome = HandToDriver(tunerProperties.Get(), block);
    trace.Block(described, outcome);
    return outcome;
}

}  // namespace sattuner
