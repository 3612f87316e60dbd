// The host's filter graph, attached and detached. The driver link is made
// in it later, by the first operation that needs the driver.
#include "CSatTunerPlugin.h"
#include "ComResult.h"

namespace sattuner {

// Answers E_NOTIMPL although the graph is now held: hosts expect that code.
// A graph attached, even the one held, may come after a rebuild, another
// card or a standby: the next tune selects the switch and sends its goto.
HRESULT STDMETHODCALLTYPE CSatTunerPlugin::SetFilterGraph(IFilterGraph* graph, LONG) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!graph) return E_POINTER;
        Microsoft::WRL::ComPtr<IFilterGraph> incoming(graph);  // taken before the old one goes
        filterGraph.Reset();
        filterGraph.Swap(incoming);
        ForgetEquipment();
        return E_NOTIMPL;
    });
}

// Under the lock: a driver call under way on another thread ends before the
// link it uses is let go.
HRESULT STDMETHODCALLTYPE CSatTunerPlugin::ReleaseFilterGraph() noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        tunerProperties.Reset();
        filterGraph.Reset();
        ForgetEquipment();  // whatever comes next may be other equipment
        return E_NOTIMPL;
    });
}

// Both memories of the equipment: what the switch selects and where the
// dish stands, and where the plug-in's gotos sent it and when it arrives.
// A tune waiting for the dish returns now.
void CSatTunerPlugin::ForgetEquipment() {
    equipment.Forget();
    dishTravel.Lost();
}

}  // namespace sattuner
