// A tune returns once the dish should stand where the channel needs it: the
// plug-in knows where it sent the dish, how far it had to turn and how fast
// it turns. The wait holds no lock, so the host's other calls go ahead.
#include "CSatTunerPlugin.h"

namespace sattuner {

HANDLE CSatTunerPlugin::BeginDishWait(LONG motorPosition, DWORD& waitMs) {
    waitMs = dishTravel.RemainingMs(motorPosition, DishTravel::NowMs());
    return waitMs > 0 ? dishTravel.BeginWait() : nullptr;
}

void CSatTunerPlugin::WaitForDish(HANDLE wait, DWORD waitMs) {
    const ULONGLONG waitFrom = DishTravel::NowMs();
    const DWORD waited = WaitForSingleObject(wait, waitMs);
    {
        const ObjectLock::Held held(objectLock);
        dishTravel.Finished(wait);
        trace.DishWait(waitMs, DishTravel::NowMs() - waitFrom, waited == WAIT_OBJECT_0);
    }
    CloseHandle(wait);
}

}  // namespace sattuner
