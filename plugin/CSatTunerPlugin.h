// The plug-in object the host creates: both halves, the object's own property
// responder, the driver link and the memories of the last tune request.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <tuner.h>
#include <wrl/client.h>

#include <optional>

#include "BdaPluginBase.h"
#include "DiseqcControlBase.h"
#include "EquipmentMemory.h"
#include "SatTunerPlugin.h"

namespace sattuner {

class CSatTunerPlugin final : public CBdaPluginBase,
                              public CDiseqcControlBase,
                              public IKsPropertySet {
public:
    CSatTunerPlugin() : CDiseqcControlBase(CBdaPluginBase::objectLock) {}
    CSatTunerPlugin(const CSatTunerPlugin&) = delete;
    CSatTunerPlugin& operator=(const CSatTunerPlugin&) = delete;
    ~CSatTunerPlugin() override;

    // IUnknown, for all seven interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IBDAPlugin
    HRESULT STDMETHODCALLTYPE RegisterPlugin() noexcept override;
    HRESULT STDMETHODCALLTYPE SetFilterGraph(IFilterGraph* graph, LONG unused) noexcept override;
    HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() noexcept override;
    HRESULT STDMETHODCALLTYPE Tune(ITuneRequest* request) noexcept override;
    HRESULT STDMETHODCALLTYPE Reserved(LONG unused) noexcept override;

    // IDiseqcControl
    HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG unused1,
                                                ULONG unused2) noexcept override;
    HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG command, BYTE param1,
                                                BYTE param2) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCapability(LONG* capability) noexcept override;
    HRESULT STDMETHODCALLTYPE SetSwitch(ULONG switchType, ULONG value) noexcept override;

    // IKsPropertySet: the object's own answer to the host's query.
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize) noexcept override;
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize, DWORD* returned) noexcept override;
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id,
                                             DWORD* support) noexcept override;

    HRESULT LinkTuner(IKsPropertySet** out);
    HRESULT WritePluginEntry(const char* section, const char* networkType, HMODULE module);
    HRESULT GetTuneProperty(ITuneProperties* properties, const char* propertyName, LONG* value);
    HRESULT FinishTune(LONG frequency, LONG polarisationFlag, LONG symbolRate, LONG lowFrequency,
                       LONG highFrequency);
    HRESULT SendValueRequest(LONG value);

private:
    // Both halves name the one lock of the object.
    using CBdaPluginBase::objectLock;

    // The lazy link every driver operation starts with: nothing once
    // tunerProperties is ready, otherwise the code the operation answers
    // (the link's failure, or its success when it gave no driver).
    std::optional<HRESULT> LinkOrAnswer();
    // Asks the driver whether the set is there, then hands it the block.
    DriverOutcome SendBlock(TunerExtBlock& block);
    // The switch selection, with the polarisation and band that set the
    // committed-switch bits.
    DriverOutcome SelectSwitch(ULONG switchType, ULONG value, LONG polarisation, bool highBand);
    // The bus path of every DiSEqC message, the host's own and the positioner's.
    DriverOutcome SendMessageBytes(const BYTE* bytes, ULONG length);

    EquipmentMemory equipment;  // what the switch selects and where the dish stands
    Microsoft::WRL::ComPtr<IKsPropertySet> tunerProperties;
    Microsoft::WRL::ComPtr<IFilterGraph> filterGraph;
};

}  // namespace sattuner
