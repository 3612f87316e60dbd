// A VARIANT freed on every exit, with whatever it holds (a BSTR included).
#pragma once

#include <windows.h>
#include <oleauto.h>

namespace sattuner {

class VariantHolder {
public:
    VariantHolder() { VariantInit(&value_); }
    ~VariantHolder() { VariantClear(&value_); }
    VariantHolder(const VariantHolder&) = delete;
    VariantHolder& operator=(const VariantHolder&) = delete;

    VARIANT* Address() { return &value_; }
    VARIANT& get() { return value_; }
    void Clear() { VariantClear(&value_); }

private:
    VARIANT value_{};
};

}  // namespace sattuner
