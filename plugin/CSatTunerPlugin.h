// The plug-in object the host creates: both halves, the object's own property
// responder, the driver link and the memories of the last tune request.
#pragma once

#include <windows.h>
#include <strmif.h>
#include <tuner.h>
#include <wrl/client.h>

#include "BdaPluginBase.h"
#include "DiseqcControlBase.h"
#include "SatTunerPlugin.h"

namespace sattuner {

class CSatTunerPlugin final : public CBdaPluginBase,
                              public CDiseqcControlBase,
                              public IKsPropertySet {
public:
    CSatTunerPlugin() = default;
    CSatTunerPlugin(const CSatTunerPlugin&) = delete;
    CSatTunerPlugin& operator=(const CSatTunerPlugin&) = delete;
    ~CSatTunerPlugin() override;

    // IUnknown, for all seven interfaces.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) noexcept override;
    ULONG STDMETHODCALLTYPE AddRef() noexcept override;
    ULONG STDMETHODCALLTYPE Release() noexcept override;

    // IBDAPlugin
    HRESULT STDMETHODCALLTYPE RegisterPlugin() override;
    HRESULT STDMETHODCALLTYPE SetFilterGraph(IFilterGraph* graph, LONG unused) override;
    HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() override;
    HRESULT STDMETHODCALLTYPE Tune(ITuneRequest* request) override;
    HRESULT STDMETHODCALLTYPE Reserved(LONG unused) override;

    // IDiseqcControl
    HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG unused1,
                                                ULONG unused2) override;
    HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG command, BYTE param1, BYTE param2) override;
    HRESULT STDMETHODCALLTYPE GetCapability(LONG* capability) override;
    HRESULT STDMETHODCALLTYPE SetSwitch(ULONG switchType, ULONG value) override;

    // IKsPropertySet: the object's own answer to the host's query.
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize) override;
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize, DWORD* returned) override;
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    HRESULT LinkTuner(IKsPropertySet** out);
    HRESULT WritePluginEntry(const char* section, const char* networkType, HMODULE module);
    HRESULT GetTuneProperty(ITuneProperties* properties, const char* propertyName, LONG* value);
    HRESULT FinishTune(LONG frequency, LONG polarisationFlag, LONG symbolRate, LONG lowFrequency,
                       LONG highFrequency);
    HRESULT SendValueRequest(LONG value);

private:
    // The lazy link every driver operation starts with: true when
    // tunerProperties is ready, otherwise result is what the operation returns.
    bool EnsureTunerLink(HRESULT& result);
    // Asks the driver whether the set is there, then hands it the block.
    HRESULT SendBlock(TunerExtBlock& block);
    // SetSwitch with the polarisation and band that set the committed-switch bits.
    HRESULT SelectSwitch(ULONG switchType, ULONG value, LONG polarisation, bool highBand);
    // The bus path of every DiSEqC message, the host's own and the positioner's.
    HRESULT SendMessageBytes(const BYTE* bytes, ULONG length);
    // What a positioner command that went out did to the dish.
    void NoteDishCommand(ULONG command, BYTE position);

    // Where the dish stands as far as the plug-in knows.
    enum class DishState { NotSeen, AtPosition, Unknown };

    LONG lastSwitchType = 0;
    LONG lastLnbIndex = 0;
    LONG lastMotorPosition = 0;  // the stored position number while the dish is at one
    LONG lastFrequency = -1;
    LONG lastSymbolRate = -1;
    LONG lastPolarisation = -1;
    bool lastHighBand = false;  // band of the last accepted switch selection
    bool switchInPlace = true;  // false once the host turned the switch itself
    DishState dishState = DishState::NotSeen;
    Microsoft::WRL::ComPtr<IKsPropertySet> tunerProperties;
    Microsoft::WRL::ComPtr<IFilterGraph> filterGraph;
};

}  // namespace sattuner
