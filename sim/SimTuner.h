// The card's tuner filter and its driver, simulated: a DirectShow filter that
// joins any graph (Wine's real one or FakeGraph) under the friendly name the
// plug-in looks for, with a configurable list of pins. The property set on a
// pin records every call the plug-in makes on it, with the block bytes, and
// checks what the card's driver checks.
#pragma once

#include <windows.h>
#include <strmif.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ComFake.h"
#include "DriverBlock.h"

namespace sim {

// Milliseconds on the performance counter, which every thread shares: the
// clock a driver call's atMs is read on.
double CallClockMs();

// One call on a pin's IKsPropertySet, as the driver saw it.
struct DriverCall {
    enum class Kind { QuerySupported, Get, Set };
    Kind kind = Kind::Get;
    GUID set = {};
    DWORD id = 0;
    std::vector<BYTE> block;   // Get/Set: the instance data bytes on entry
    DWORD instanceSize = 0;    // Get/Set
    DWORD dataSize = 0;        // Get/Set
    bool sameBlock = false;    // Get/Set: instance and property data are one buffer
    DWORD returnedPreset = 0;  // Get: *returned on entry (0xFFFFFFFF if null)
    DWORD supportPreset = 0;   // QuerySupported: *support on entry (0xFFFFFFFF if null)
    HRESULT result = S_OK;     // what the driver answered
    double atMs = 0;           // when the call came, on CallClockMs
    bool carriedOut = false;   // Get: the driver did the block's work (the listener had
                               // it), whatever it answered
};

// The IKsPropertySet of a pin: the driver's side of every request.
// Every call is recorded, refused ones included. Get answers E_INVALIDARG
// when the sizes are not 188 or the instance and property data are not the
// same block, E_POINTER for a missing block, and E_PROP_SET_UNSUPPORTED or
// E_PROP_ID_UNSUPPORTED for anything but property 0 of the driver's set.
// SetResult("QuerySupported" or "Get", hr) makes that call answer hr: a
// failure code with nothing done, a success code (S_FALSE, a driver's own)
// after the call did its work, so that it reaches the plug-in unchanged.
// SetFailureAfterBus(hr) is the driver whose bus reports an error once the
// bytes went out: Get does its work (the listener has the block) and then
// answers hr, a failure code. A failure set with SetResult("Get") wins.
// RefuseNext(kind, count, hr, afterBus) refuses only the next count valid
// blocks of one kind, before or after their work (the test tuner's refusals).
class SimDriver : public IKsPropertySet, public FakeObject {
public:
    explicit SimDriver(std::string name = "Driver");

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize) override;
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize,
                                  LPVOID data, DWORD dataSize, DWORD* returned) override;
    HRESULT STDMETHODCALLTYPE QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

    // The support word QuerySupported reports (default KSPROPERTY_SUPPORT_GET).
    void SetSupportWord(DWORD support) { support_ = support; }
    // Every valid Get does its work and then answers failure; a success code
    // (S_OK) turns this off.
    void SetFailureAfterBus(HRESULT failure);

    // The blocks a counted refusal picks: by command, or any valid block.
    enum class BlockKind { Any, Value, Switch, Diseqc };
    // The next count valid Get calls of blocks of kind answer failure: with
    // nothing done, or (afterBus) once the block's work is done. Each kind
    // counts apart, and a block its own kind does not refuse is counted
    // against Any. A new refusal of a kind replaces the one before; a count
    // of 0 ends it. It wins over SetFailureAfterBus.
    void RefuseNext(BlockKind kind, unsigned count, HRESULT failure, bool afterBus);

    // Every call so far, in order (a copy: the driver may be called from
    // other threads meanwhile).
    std::vector<DriverCall> Calls() const;
    // The blocks of the Get calls that the driver accepted, in order.
    std::vector<DriverBlock> SentBlocks() const;
    // The bytes of every Get call's block, accepted or not, in order.
    std::vector<std::vector<BYTE>> OfferedBytes() const;
    void ClearCalls();
    // Keeps only the last limit calls (0, the default: all of them), for a
    // driver that lives as long as a host runs.
    void SetCallLimit(size_t limit);

    // Called with every accepted block (the host simulator's dish hangs here).
    void SetListener(void (*listener)(void* context, const DriverBlock& block), void* context);

private:
    void Record(const DriverCall& call);
    // Both with callsLock_ held.
    void AppendLocked(const DriverCall& call);
    void TrimLocked();
    HRESULT CheckGet(REFGUID set, DWORD id, LPVOID instance, DWORD instanceSize, LPVOID data,
                     DWORD dataSize) const;

    struct Refusal {
        unsigned count = 0;
        HRESULT failure = S_OK;
        bool afterBus = false;
    };
    // With callsLock_ held: the refusal that takes this valid block, its
    // count taken down, or nullptr.
    const Refusal* TakeRefusalLocked(const std::vector<BYTE>& block);

    DWORD support_ = KSPROPERTY_SUPPORT_GET;
    mutable std::mutex callsLock_;
    std::vector<DriverCall> calls_;
    size_t callLimit_ = 0;
    void (*listener_)(void*, const DriverBlock&) = nullptr;
    void* listenerContext_ = nullptr;
    HRESULT failureAfterBus_ = S_OK;
    Refusal refusals_[4];  // by BlockKind
};

// How one pin of the simulated filter is made.
struct PinConfig {
    PIN_DIRECTION direction = PINDIR_INPUT;
    bool hasDriver = true;  // answers QueryInterface for IKsPropertySet
    std::wstring name = L"Input";
};

class SimTunerFilter;

class SimPin : public IPin, public FakeObject {
public:
    SimPin(SimTunerFilter& filter, const PinConfig& config, std::string name);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE Connect(IPin*, const AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pin) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* info) override;
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* direction) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* id) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** types) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override;
    HRESULT STDMETHODCALLTYPE EndFlush() override;
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override;

    SimDriver& Driver() { return driver_; }
    const PinConfig& Config() const { return config_; }

private:
    SimTunerFilter& filter_;
    PinConfig config_;
    SimDriver driver_;
};

class SimPinEnumerator : public IEnumPins, public FakeObject {
public:
    SimPinEnumerator(SimTunerFilter& filter, std::string name, size_t position = 0);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IPin** pins, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumPins** copy) override;

private:
    SimTunerFilter& filter_;
    size_t position_ = 0;
};

// The tuner filter. By default it has one input pin with the driver's
// property set; other layouts are given as a list of PinConfig. Journal names:
// "Tuner", "Tuner.Pin0", "Tuner.Pin0.Driver", "Tuner.Enum0" (with another
// name given, that name instead of "Tuner").
class SimTunerFilter : public IBaseFilter, public FakeObject {
public:
    SimTunerFilter();
    explicit SimTunerFilter(const std::vector<PinConfig>& pins, std::string name = "Tuner");
    ~SimTunerFilter() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Pause() override;
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override;
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE* state) override;
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override;
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** clock) override;
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** pins) override;
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin** pin) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* info) override;
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* info) override;

    size_t PinCount() const { return pins_.size(); }
    SimPin& Pin(size_t index) { return *pins_[index]; }
    // The property set of the first pin that has one (the first pin's when
    // none has).
    SimDriver& Driver();
    // The graph the filter has joined (not held), and its name there.
    IFilterGraph* Graph() const { return graph_; }
    const std::wstring& JoinedName() const { return joinedName_; }

    // The pin enumerator ends its list with this code instead of S_FALSE.
    void SetEnumeratorEnd(HRESULT end) { enumeratorEnd_ = end; }
    HRESULT EnumeratorEnd() const { return enumeratorEnd_; }

    // References still held on the pins, their drivers and the enumerators
    // this filter handed out (0 when the plug-in let go of everything).
    LONG OutstandingReferences() const;

private:
    friend class SimPinEnumerator;
    // A new enumerator, kept until the filter goes, starting at position.
    SimPinEnumerator* NewEnumerator(size_t position);

    std::vector<std::unique_ptr<SimPin>> pins_;
    mutable std::mutex enumeratorsLock_;
    std::vector<std::unique_ptr<SimPinEnumerator>> enumerators_;
    HRESULT enumeratorEnd_ = S_FALSE;
    FILTER_STATE state_ = State_Stopped;
    IFilterGraph* graph_ = nullptr;  // not held, as filters in a graph do
    std::wstring joinedName_;
};

// A filter graph of our own, for the paths Wine's graph can't be made to
// fail: FindFilterByName answers the filter added under the name asked for,
// VFW_E_NOT_FOUND otherwise; every method can be told to fail, and
// CallJournal::NullOutCall makes FindFilterByName succeed without a filter.
// AddFilter holds the filter and RemoveFilter, Clear and the destructor let
// it go, as a real graph does; declare the filters before the graph.
class FakeGraph : public IFilterGraph, public FakeObject {
public:
    explicit FakeGraph(std::string name = "Graph");
    ~FakeGraph() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** result) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease(); }
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override;
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** filters) override;
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR name, IBaseFilter** filter) override;
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override;
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override;
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override;
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override;

    // Drops every filter (releasing the graph's references).
    void Clear();

private:
    struct Entry {
        IBaseFilter* filter;
        std::wstring name;
    };
    std::vector<Entry> filters_;
};

}  // namespace sim
