/*
 * Answers interface queries, counts the references and keeps the name of the plug-in object, and
 * turns down every BDA control call. A host comes in through QueryInterface, which hands out one
 * of five base pointers with a reference added; Release deletes the object when the one shared
 * count reaches zero. The two name methods convert between wide text and the ANSI name field, and
 * both run under objectLock because they share that field. The control methods answer E_NOTIMPL
 * without touching the object, its lock or their arguments.
 */
#include "BdaPluginBase.h"

#include <cstring>
#include <string>

#include "AnsiText.h"
#include "ComResult.h"
#include "InterfaceIds.h"

namespace sattuner {

// Compares iid with the interfaces of this class and casts to the matching base. Each base has its
// own place in the object, so the static_cast is what yields a pointer to the right vtable;
// storing plain this in the void pointer would not. CSatTunerPlugin calls this first and tries its
// own two interfaces when it fails.
HRESULT STDMETHODCALLTYPE CBdaPluginBase::QueryInterface(REFIID iid, void** result) noexcept {
    if (!result) return E_POINTER;
    void* found = nullptr;
    // IUnknown is answered with the IBDAPlugin pointer: a direct cast would be ambiguous among the
    // five bases, and COM callers compare IUnknown pointers to tell objects apart, so each query
    // must give the same one.
    if (IsEqualGUID(iid, kIID_IUnknown) || IsEqualGUID(iid, IID_IBDAPlugin)) {
        found = static_cast<IBDAPlugin*>(this);
    } else if (IsEqualGUID(iid, kIID_IBDA_DigitalDemodulator)) {
        found = static_cast<IBDA_DigitalDemodulator*>(this);
    } else if (IsEqualGUID(iid, kIID_IBDA_FrequencyFilter)) {
        found = static_cast<IBDA_FrequencyFilter*>(this);
    } else if (IsEqualGUID(iid, kIID_IBDA_SignalStatistics)) {
        found = static_cast<IBDA_SignalStatistics*>(this);
    } else if (IsEqualGUID(iid, kIID_IBDA_Topology)) {
        found = static_cast<IBDA_Topology*>(this);
    }
    *result = found;
    // The caller's pointer is already null here, as COM asks of a failed query.
    if (!found) return E_NOINTERFACE;
    static_cast<IBDAPlugin*>(this)->AddRef();
    return S_OK;
}

ULONG STDMETHODCALLTYPE CBdaPluginBase::AddRef() noexcept {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

ULONG STDMETHODCALLTYPE CBdaPluginBase::Release() noexcept {
    // Works from the value the decrement returned and does not read refCount again, since another
    // thread may drop the last reference and delete the object in between. When two threads
    // release from 2, one gets 1 and the other 0, and just the latter deletes.
    const LONG remaining = InterlockedDecrement(&refCount);
    // The virtual destructor makes this run the concrete class's destructor too; no member may be
    // touched afterwards.
    if (remaining == 0) delete this;
    return static_cast<ULONG>(remaining);
}

// The BDA control interfaces are there for the host to find; the card is
// tuned by its own driver, so none of them does anything.
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_ModulationType(ModulationType*) noexcept {
    return E_NOTIMPL;
}
// The get methods leave their output unwritten, so a caller has to check the result code before
// reading it.
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_ModulationType(ModulationType*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_InnerFECMethod(FECMethod*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_InnerFECMethod(FECMethod*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_InnerFECRate(BinaryConvolutionCodeRate*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_InnerFECRate(BinaryConvolutionCodeRate*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_OuterFECMethod(FECMethod*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_OuterFECMethod(FECMethod*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_OuterFECRate(BinaryConvolutionCodeRate*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_OuterFECRate(BinaryConvolutionCodeRate*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SymbolRate(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SymbolRate(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SpectralInversion(SpectralInversion*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SpectralInversion(SpectralInversion*) noexcept {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Autotune(ULONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Autotune(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Frequency(ULONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Frequency(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Polarity(Polarisation) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Polarity(Polarisation*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Range(ULONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Range(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Bandwidth(ULONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Bandwidth(ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_FrequencyMultiplier(ULONG) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_FrequencyMultiplier(ULONG*) noexcept {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SignalStrength(LONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SignalStrength(LONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SignalQuality(LONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SignalQuality(LONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SignalPresent(BOOLEAN) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SignalPresent(BOOLEAN*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SignalLocked(BOOLEAN) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SignalLocked(BOOLEAN*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_SampleTime(LONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_SampleTime(LONG*) noexcept { return E_NOTIMPL; }

// Neither the count nor the array is written: the answer is a refusal, not a topology with zero
// nodes.
HRESULT STDMETHODCALLTYPE CBdaPluginBase::GetNodeTypes(ULONG*, ULONG, ULONG[]) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::GetNodeDescriptors(ULONG*, ULONG,
                                                             BDANODE_DESCRIPTOR[]) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::GetNodeInterfaces(ULONG, ULONG*, ULONG, GUID[]) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::GetPinTypes(ULONG*, ULONG, ULONG[]) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE
CBdaPluginBase::GetTemplateConnections(ULONG*, ULONG, BDA_TEMPLATE_CONNECTION[]) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::CreatePin(ULONG, ULONG*) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::DeletePin(ULONG) noexcept { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE CBdaPluginBase::SetMediaType(ULONG, AM_MEDIA_TYPE*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::SetMedium(ULONG, REGPINMEDIUM*) noexcept {
    return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE CBdaPluginBase::CreateTopology(ULONG, ULONG) noexcept {
    return E_NOTIMPL;
}
// The caller's interface pointer is left as it was, not set to null.
HRESULT STDMETHODCALLTYPE CBdaPluginBase::GetControlNode(ULONG, ULONG, ULONG, IUnknown**) noexcept {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE CBdaPluginBase::put_Name(const wchar_t* newName) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!newName) return E_POINTER;
        // Sized first: a character of the code page may take more bytes
        // than the wide text has characters (UTF-8 takes up to three).
        std::string converted;
        // The length of -1 makes the count include the terminating NUL: "Sat" needs 4 bytes, while
        // strlen below sees 3. A count of zero means failure; converted then stays empty, and the
        // call ends with an empty name and S_OK.
        const int needed =
            WideCharToMultiByte(CP_ACP, 0, newName, -1, nullptr, 0, nullptr, nullptr);
        if (needed > 0) {
            converted.resize(static_cast<size_t>(needed));
            if (WideCharToMultiByte(CP_ACP, 0, newName, -1, converted.data(), needed, nullptr,
                                    nullptr) == 0) {
                converted.clear();  // a failed conversion empties the name
            }
        }
        // A name longer than the field is cut at a character boundary.
        const size_t length = CutAtCharacterBoundary(converted.c_str(), strlen(converted.c_str()),
                                                     kNameSize - 1, GetACP());
        // The limit of kNameSize - 1, 259 bytes, keeps the field's last byte for the NUL that
        // get_Name needs to find the end.
        memcpy(name, converted.data(), length);
        name[length] = '\0';
        return S_OK;
    });
}

HRESULT STDMETHODCALLTYPE CBdaPluginBase::get_Name(BSTR* result) noexcept {
    return GuardComLocked(objectLock, [&]() -> HRESULT {
        if (!result) return E_POINTER;
        // The count includes the NUL, so an empty name gives 1 and a length of 0. A failed count
        // gives 0, which must not reach the subtraction: as a UINT, 0 - 1 would be a huge length.
        const int withTerminator = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
        const UINT length = withTerminator > 0 ? static_cast<UINT>(withTerminator - 1) : 0;
        // SysAllocStringLen adds room for a terminator beyond length, so the conversion may write
        // length + 1 characters: for "Sat", length is 3 and 4 are written.
        BSTR text = SysAllocStringLen(nullptr, length);
        if (text) {
            // With a null source the characters come uninitialised; this leaves terminated text if
            // the conversion writes nothing.
            text[0] = L'\0';
            MultiByteToWideChar(CP_ACP, 0, name, -1, text, static_cast<int>(length) + 1);
        }
        *result = text;
        // The caller owns the BSTR and frees it with SysFreeString. If the allocation failed it
        // gets a null BSTR, by convention the same as empty text, still with S_OK.
        return S_OK;
    });
}

}  // namespace sattuner
