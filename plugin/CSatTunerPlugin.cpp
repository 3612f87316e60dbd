/*
 * Sets up and tears down the plug-in object and answers interface queries, the host-facing half
 * first; both halves share that half's reference count.
 */
#include "CSatTunerPlugin.h"

#include "InterfaceIds.h"

namespace sattuner {

// CBdaPluginBase is the first base, so its lock already exists when the other half binds to it.
CSatTunerPlugin::CSatTunerPlugin() : CDiseqcControlBase(CBdaPluginBase::objectLock) {
    diseqcSettings.Current();  // read once now; again only when the file changes
    trace.Follow(diseqcSettings);
}

CSatTunerPlugin::~CSatTunerPlugin() {
    // The graph goes first, then the driver link.
    filterGraph.Reset();
    tunerProperties.Reset();
}

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::QueryInterface(REFIID iid, void** result) noexcept {
    const HRESULT hr = CBdaPluginBase::QueryInterface(iid, result);
    // A null result leaves here, before the write through it below.
    if (SUCCEEDED(hr) || !result) return hr;
    void* found = nullptr;
    if (IsEqualGUID(iid, IID_IDiseqcControl)) {
        // The cast adjusts the pointer to the base subobject whose method table the caller
        // expects.
        found = static_cast<IDiseqcControl*>(this);
    } else if (IsEqualGUID(iid, kIID_IKsPropertySet)) {
        found = static_cast<IKsPropertySet*>(this);
    }
    *result = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CSatTunerPlugin::AddRef() noexcept { return CBdaPluginBase::AddRef(); }

ULONG STDMETHODCALLTYPE CSatTunerPlugin::Release() noexcept { return CBdaPluginBase::Release(); }

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::Reserved(LONG) noexcept { return E_NOTIMPL; }

}  // namespace sattuner
