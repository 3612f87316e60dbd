// The one shape of every COM entry point: a guard that lets no exception
// reach the host, the object's lock, then the operation's own steps, each
// failing call an early return.
#pragma once

#include <windows.h>

#include <new>

#include "ObjectLock.h"

#define RETURN_IF_FAILED(expr)       \
    do {                             \
        const HRESULT hr_ = (expr);  \
        if (FAILED(hr_)) return hr_; \
    } while (0)

namespace sattuner {

// Runs an entry point's body: an allocation failure becomes E_OUTOFMEMORY,
// any other exception E_UNEXPECTED, so nothing crosses into the host.
template <typename Body>
HRESULT GuardCom(Body&& body) noexcept {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// The same, holding the object's lock for the body's whole run.
template <typename Body>
HRESULT GuardComLocked(ObjectLock& lock, Body&& body) noexcept {
    return GuardCom([&]() -> HRESULT {
        const ObjectLock::Held held(lock);
        return body();
    });
}

}  // namespace sattuner
