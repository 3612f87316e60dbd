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
#include "DiseqcSettings.h"
#include "DishTravel.h"
#include "EquipmentMemory.h"
#include "SatTunerPlugin.h"

namespace sattuner {

class CSatTunerPlugin final : public CBdaPluginBase,
                              public CDiseqcControlBase,
                              public IKsPropertySet {
public:
    CSatTunerPlugin();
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
    // A motor position that the user's [Satellites] names needs no stored record.
    HRESULT STDMETHODCALLTYPE GotoPosition(LONG number) noexcept override;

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
    // A tune's selection: each switch gets what it may not have yet. True
    // when a switch message reached the driver (the goto then follows one).
    bool SelectForTune(const SwitchSettings& settings);
    // The messages of a selection through an uncommitted switch that needs
    // names, the switch nearer the card first, repeated as the user set.
    DriverOutcome SendCascade(ULONG lnbIndex, LONG polarisation, bool highBand,
                              const CascadeNeeds& needs, const DiseqcSettings& settings);
    // The bus path of every DiSEqC message, the host's own and the positioner's.
    DriverOutcome SendMessageBytes(const BYTE* bytes, ULONG length);
    // A message the plug-in builds, then as many repeats as the user set,
    // framed 0xE1, each after the pause; stops at the first refusal.
    DriverOutcome SendRepeated(const BYTE* bytes, ULONG length, ULONG repeats, ULONG pauseMs);
    // The same for messages that go out together: the whole sequence, then
    // its repeats, each message after the pause but the first.
    struct DiseqcMessage {
        const BYTE* bytes;
        ULONG length;
    };
    DriverOutcome SendSequence(const DiseqcMessage* messages, size_t count, ULONG repeats,
                               ULONG pauseMs);
    // The user's pause before a message that follows another.
    static void Pause(ULONG pauseMs);
    // A positioner command's message, sent with the repeats given, and its
    // outcome reported to the equipment memory.
    DriverOutcome SendPositionerCommand(ULONG command, BYTE param1, BYTE param2,
                                        const DiseqcSettings& framing);
    HRESULT GotoSlot(BYTE number) override;
    // Whether the goto of a motor position goes out as its angle.
    static bool SendsAngle(const MotorSettings& motor, LONG number);
    // What a goto of motor position number tells of the dish's travel.
    void AfterGoto(LONG number, const double* angle, const DriverOutcome& outcome,
                   const MotorSettings& motor);
    // Another graph, card or link: the switch and the dish may stand anywhere.
    void ForgetEquipment();
    // The host drove the dish itself: no angle tells where it stands, unless
    // it sent the stored goto (of motor position number) that the plug-in
    // sends itself.
    void AfterHostMotorCommand(ULONG command, BYTE number, const DriverOutcome& outcome);
    // Under the lock, at a tune's end: the wait for the dish at motor
    // position number, if it is still on its way there (null: none).
    HANDLE BeginDishWait(LONG motorPosition, DWORD& waitMs);
    // With the lock free: waits out the dish (wait: the one BeginDishWait
    // gave), or less when a newer tune or whatever replaces or forgets the
    // dish's travel ends the wait.
    void WaitForDish(HANDLE wait, DWORD waitMs);

    EquipmentMemory equipment;  // what the switch selects and where the dish stands
    DiseqcSettingsFile diseqcSettings{iniPath};
    DishTravel dishTravel;  // where the plug-in's gotos sent the dish, and when it arrives
    // Within one tune: its switch message went out, so its goto follows it.
    bool gotoFollowsSwitchMessage = false;
    Microsoft::WRL::ComPtr<IKsPropertySet> tunerProperties;
    Microsoft::WRL::ComPtr<IFilterGraph> filterGraph;
};

}  // namespace sattuner
