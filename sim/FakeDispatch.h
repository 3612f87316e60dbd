// The base of the host-side fakes of dual interfaces: the four IDispatch
// methods, which the plug-in never calls, are recorded and answer E_NOTIMPL.
#pragma once

#include <oaidl.h>

#include <string>
#include <utility>

#include "ComFake.h"

namespace sim {

template <typename Interface>
class FakeDispatch : public Interface, public FakeObject {
public:
    explicit FakeDispatch(std::string name) : FakeObject(std::move(name)) {}

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override {
        SIM_ENTER("GetTypeInfoCount");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        SIM_ENTER("GetTypeInfo");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        SIM_ENTER("GetIDsOfNames");
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        SIM_ENTER("Invoke");
        return E_NOTIMPL;
    }
};

}  // namespace sim
