// Early-return helpers that keep each operation a straight line.
#pragma once

#include <windows.h>

#include <new>

#define RETURN_IF_FAILED(expr)       \
    do {                             \
        const HRESULT hr_ = (expr);  \
        if (FAILED(hr_)) return hr_; \
    } while (0)

#define RETURN_HR_IF(hr, condition) \
    do {                            \
        if (condition) return (hr); \
    } while (0)

namespace sattuner {

// Runs a COM method body; an allocation failure becomes E_OUTOFMEMORY so no
// exception ever crosses into the host.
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

}  // namespace sattuner
