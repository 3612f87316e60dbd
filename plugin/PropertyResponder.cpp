// The object's own IKsPropertySet: it answers the host's one query, property
// 49 of the host query set, with the value 2. Unrelated to the tuner pin's set.
// It keeps no state, so it takes no lock.
#include <cstring>

#include "CSatTunerPlugin.h"

namespace sattuner {

namespace {

constexpr DWORD kHostQueryValue = 2;

bool IsHostQuery(REFGUID set, DWORD id) {
    return IsEqualGUID(set, KSPROPSETID_HostQuery) && id == HOSTQUERY_PROPERTY_ID;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::Set(REFGUID, DWORD, LPVOID, DWORD, LPVOID,
                                               DWORD) noexcept {
    return E_NOTIMPL;
}

// Answers E_NOTIMPL even when the value was written: hosts expect that code.
HRESULT STDMETHODCALLTYPE CSatTunerPlugin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data,
                                               DWORD dataSize, DWORD* returned) noexcept {
    if (!IsHostQuery(set, id)) return E_NOTIMPL;
    if (!data || !returned) return E_POINTER;
    if (dataSize < sizeof(DWORD)) return E_INVALIDARG;
    memcpy(data, &kHostQueryValue, sizeof kHostQueryValue);
    *returned = sizeof kHostQueryValue;
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CSatTunerPlugin::QuerySupported(REFGUID set, DWORD id,
                                                          DWORD* support) noexcept {
    if (!support) return E_POINTER;
    if (!IsHostQuery(set, id)) return E_NOTIMPL;
    *support |= KSPROPERTY_SUPPORT_GET;
    return S_OK;
}

}  // namespace sattuner
