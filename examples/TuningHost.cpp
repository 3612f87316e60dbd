/* TuningHost.cpp - a host in C++ that changes channels through the plug-in,
 * with the test tuner standing in for the card. It
 *   1. builds a filter graph of the platform's and adds the test tuner
 *      (SatTestTuner.dll) to it under the tuner filter's exact name;
 *   2. loads SatTunerPlugin.dll, creates the plug-in and attaches the graph;
 *   3. stores two positions of the motorised dish, as a host's dish set-up
 *      does once;
 *   4. tunes three channels through a tune request of its own: two fixed
 *      dishes on ports 0 and 1 of a committed switch, then the motorised dish
 *      on port 2 at one of the stored positions;
 *   5. has the test tuner refuse the next DiSEqC message, as a card whose
 *      bus reports an error does, and meets the refusal: a goto that fails,
 *      and the next tune that sends the goto again;
 *   6. prints after each step the blocks that the tuner's driver received.
 *
 *   TuningHost [PATH\SatTunerPlugin.dll [PATH\SatTestTuner.dll]]
 *
 * Without arguments both DLLs are loaded from the program's folder. A real
 * host adds the card's tuner filter instead of the test tuner; the plug-in
 * can't tell them apart. docs/HOST.md, "The tune contract", says what Tune
 * reads from the request. */
#include <initguid.h> /* this unit defines the headers' GUIDs */
#include <windows.h>
#include <dshow.h>
#include <tuner.h>

#include <stdio.h>
#include <string.h>

#include "SatTestTuner.h"
#include "SatTunerPlugin.h"

namespace {

/* ---------------------------------------------------------------------------
 * The tune request: the plug-in reads a DVB-S locator and, at index 0 of the
 * request's components, a component with ITuneProperties that hands out
 * the five named values. Each object lives until its last Release.
 * ------------------------------------------------------------------------- */

/* IUnknown's reference count, shared by every object below. */
template <class Interface>
class Counted : public Interface {
public:
    Counted() : references_(1) {}
    virtual ~Counted() {}
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

protected:
    /* Hands out this object as iid when it is one of the interfaces given. */
    HRESULT Answer(REFIID iid, void** object, const IID* const* ids, IUnknown* self) {
        if (!object) return E_POINTER;
        *object = NULL;
        for (; *ids; ++ids) {
            if (IsEqualGUID(iid, **ids)) {
                *object = self;
                self->AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }

private:
    LONG references_;
};

/* IDispatch, which the tuning interfaces derive from; the plug-in never
 * calls it. */
template <class Interface>
class Dispatch : public Counted<Interface> {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info) *info = NULL;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }
};

/* One named value. The plug-in calls get_Value with a VARIANT preset to
 * VT_EMPTY, takes a VT_I4 and clears the VARIANT itself. */
class TuneProperty : public Counted<ITuneProperty> {
public:
    explicit TuneProperty(LONG value) : value_(value) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        const IID* const ids[] = {&__uuidof(IUnknown), NULL};
        return Answer(iid, object, ids, this);
    }
    /* Slots 4 to 9 are a host's own; the plug-in calls only get_Value. */
    HRESULT STDMETHODCALLTYPE HostSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot9() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Value(VARIANT* value) override {
        if (!value) return E_POINTER;
        VariantInit(value);
        V_VT(value) = VT_I4;
        V_I4(value) = value_;
        return S_OK;
    }

private:
    LONG value_;
};

/* What the plug-in needs to know of the dish for one channel. */
struct DishValues {
    LONG lowFrequency;  /* kHz */
    LONG highFrequency; /* kHz */
    LONG switchType;    /* SATTUNER_SWITCH_* */
    LONG lnbIndex;      /* for a committed switch: the port, 0 to 3 */
    LONG motorPosition; /* the positioner's stored number; 0: no motor */
};

/* The request's first component: an IComponent that also answers for
 * ITuneProperties and hands out the five values by name. */
class PropertyComponent : public Dispatch<IComponent>, public ITuneProperties {
public:
    explicit PropertyComponent(const DishValues& values) : values_(values) {}

    /* One IUnknown for both interfaces. */
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualGUID(iid, IID_ITuneProperties)) {
            *object = static_cast<ITuneProperties*>(this);
            AddRef();
            return S_OK;
        }
        const IID* const ids[] = {&__uuidof(IUnknown), &__uuidof(IDispatch), &__uuidof(IComponent),
                                  NULL};
        return Answer(iid, object, ids, static_cast<IComponent*>(this));
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return Dispatch<IComponent>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return Dispatch<IComponent>::Release(); }

    /* ITuneProperties: the name comes as a VT_BSTR, the property object goes
     * out with one reference. A name this host doesn't have is a failure,
     * which stops the tune. */
    HRESULT STDMETHODCALLTYPE HostSlot4() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot5() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot6() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot7() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE HostSlot8() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Property(VARIANT name, ITuneProperty** property) override {
        if (!property) return E_POINTER;
        *property = NULL;
        if (V_VT(&name) != VT_BSTR || !V_BSTR(&name)) return E_INVALIDARG;
        const struct {
            const WCHAR* name;
            LONG value;
        } named[] = {
            {SATTUNER_PROP_LNB_LOW_FREQUENCY_W, values_.lowFrequency},
            {SATTUNER_PROP_LNB_HIGH_FREQUENCY_W, values_.highFrequency},
            {SATTUNER_PROP_LNB_SWITCH_TYPE_W, values_.switchType},
            {SATTUNER_PROP_LNB_INDEX_W, values_.lnbIndex},
            {SATTUNER_PROP_MOTOR_POSITION_W, values_.motorPosition},
        };
        for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) {
            if (wcscmp(V_BSTR(&name), named[i].name) != 0) continue;
            *property = new TuneProperty(named[i].value);
            return S_OK;
        }
        return DISP_E_UNKNOWNNAME;
    }

    /* IComponent: the plug-in calls none of it. */
    HRESULT STDMETHODCALLTYPE get_Type(IComponentType**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Type(IComponentType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_DescLangID(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_DescLangID(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Status(ComponentStatus*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Status(ComponentStatus) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Description(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Description(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IComponent**) override { return E_NOTIMPL; }

private:
    DishValues values_;
};

/* The components collection, holding the one component. The plug-in asks
 * for the count and for the item at the VT_I4 index 0. */
class Components : public Dispatch<IComponents> {
public:
    explicit Components(IComponent* component) : component_(component) { component_->AddRef(); }
    ~Components() override { component_->Release(); }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        const IID* const ids[] = {&__uuidof(IUnknown), &__uuidof(IDispatch), &__uuidof(IComponents),
                                  NULL};
        return Answer(iid, object, ids, this);
    }
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override {
        if (!count) return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Item(VARIANT index, IComponent** component) override {
        if (!component) return E_POINTER;
        *component = NULL;
        if (V_VT(&index) != VT_I4 || V_I4(&index) != 0) return E_INVALIDARG;
        *component = component_;
        component_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get__NewEnum(IEnumVARIANT**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumComponents(IEnumComponents**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Add(IComponent*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Remove(VARIANT) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IComponents**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Item(VARIANT, IComponent*) override { return E_NOTIMPL; }

private:
    IComponent* component_;
};

/* The DVB-S locator. The plug-in reads the carrier frequency, the symbol
 * rate and the polarisation; the card's driver takes the rest from the
 * host's graph as usual. */
class SatelliteLocator : public Dispatch<IDVBSLocator> {
public:
    SatelliteLocator(LONG frequency, LONG symbolRate, Polarisation polarisation)
        : frequency_(frequency), symbolRate_(symbolRate), polarisation_(polarisation) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        const IID* const ids[] = {&__uuidof(IUnknown),     &__uuidof(IDispatch),
                                  &__uuidof(ILocator),     &__uuidof(IDigitalLocator),
                                  &__uuidof(IDVBSLocator), NULL};
        return Answer(iid, object, ids, this);
    }
    HRESULT STDMETHODCALLTYPE get_CarrierFrequency(LONG* frequency) override {
        if (!frequency) return E_POINTER;
        *frequency = frequency_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SymbolRate(LONG* rate) override {
        if (!rate) return E_POINTER;
        *rate = symbolRate_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_SignalPolarisation(Polarisation* polarisation) override {
        if (!polarisation) return E_POINTER;
        *polarisation = polarisation_;
        return S_OK;
    }
    /* The rest of ILocator and IDVBSLocator: not read by the plug-in. */
    HRESULT STDMETHODCALLTYPE put_CarrierFrequency(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InnerFEC(FECMethod*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_InnerFEC(FECMethod) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_InnerFECRate(BinaryConvolutionCodeRate*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_InnerFECRate(BinaryConvolutionCodeRate) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_OuterFEC(FECMethod*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_OuterFEC(FECMethod) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OuterFECRate(BinaryConvolutionCodeRate*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_OuterFECRate(BinaryConvolutionCodeRate) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE get_Modulation(ModulationType*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Modulation(ModulationType) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SymbolRate(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(ILocator**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_SignalPolarisation(Polarisation) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_WestPosition(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_WestPosition(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_OrbitalPosition(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_OrbitalPosition(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Azimuth(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Azimuth(LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Elevation(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Elevation(LONG) override { return E_NOTIMPL; }

private:
    LONG frequency_;
    LONG symbolRate_;
    Polarisation polarisation_;
};

/* The request: its locator and its components. */
class TuneRequest : public Dispatch<ITuneRequest> {
public:
    TuneRequest(ILocator* locator, IComponents* components)
        : locator_(locator), components_(components) {
        locator_->AddRef();
        components_->AddRef();
    }
    ~TuneRequest() override {
        locator_->Release();
        components_->Release();
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        const IID* const ids[] = {&__uuidof(IUnknown), &__uuidof(IDispatch),
                                  &__uuidof(ITuneRequest), NULL};
        return Answer(iid, object, ids, this);
    }
    HRESULT STDMETHODCALLTYPE get_Locator(ILocator** locator) override {
        if (!locator) return E_POINTER;
        *locator = locator_;
        locator_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Components(IComponents** components) override {
        if (!components) return E_POINTER;
        *components = components_;
        components_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TuningSpace(ITuningSpace** space) override {
        if (space) *space = NULL;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Clone(ITuneRequest**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Locator(ILocator*) override { return E_NOTIMPL; }

private:
    ILocator* locator_;
    IComponents* components_;
};

/* A channel as the host's channel list has it. */
struct Channel {
    const char* name;
    LONG frequency;  /* kHz */
    LONG symbolRate; /* ksymbols/s */
    Polarisation polarisation;
    LONG port;             /* of the committed switch */
    const char* satellite; /* the stored motor position, or NULL: a fixed dish */
};

/* A new request for the channel, with one reference. */
ITuneRequest* MakeRequest(const Channel& channel, LONG motorPosition) {
    DishValues dish;
    dish.lowFrequency = 9750000; /* a universal LNB */
    dish.highFrequency = 10600000;
    dish.switchType = SATTUNER_SWITCH_COMMITTED;
    dish.lnbIndex = channel.port;
    dish.motorPosition = motorPosition;
    PropertyComponent* component = new PropertyComponent(dish);
    Components* components = new Components(component);
    component->Release();
    SatelliteLocator* locator =
        new SatelliteLocator(channel.frequency, channel.symbolRate, channel.polarisation);
    TuneRequest* request = new TuneRequest(locator, components);
    locator->Release();
    components->Release();
    return request;
}

/* ---------------------------------------------------------------------------
 * Printing
 * ------------------------------------------------------------------------- */

const char* ResultName(HRESULT hr) {
    switch (hr) {
        case S_OK:
            return " S_OK";
        case E_FAIL:
            return " E_FAIL";
        case E_INVALIDARG:
            return " E_INVALIDARG";
        case E_NOINTERFACE:
            return " E_NOINTERFACE";
        case E_NOTIMPL:
            return " E_NOTIMPL";
        case E_POINTER:
            return " E_POINTER";
        case E_UNEXPECTED:
            return " E_UNEXPECTED";
        case VFW_E_NOT_FOUND:
            return " VFW_E_NOT_FOUND";
        default:
            return "";
    }
}

void Show(const char* call, HRESULT hr) {
    printf("%s: 0x%08lX%s\n", call, static_cast<unsigned long>(hr), ResultName(hr));
}

/* The test tuner's log exports, and the one that makes its driver refuse. */
struct TunerLog {
    GetTestTunerLogFn get;
    ClearTestTunerLogFn clear;
    RefuseTestTunerBlocksFn refuse;
};

/* Prints the blocks the tuner's driver received since the last call. */
void ShowBlocks(const TunerLog& log, IBaseFilter* tuner) {
    ULONG needed = 0;
    HRESULT hr = log.get(tuner, NULL, 0, &needed); /* asks for the size */
    char* text = hr == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) ? new char[needed] : NULL;
    if (text) hr = log.get(tuner, text, needed, &needed);
    if (FAILED(hr)) {
        Show("  GetTestTunerLog", hr);
    } else {
        /* One line per block. */
        for (char* line = text; *line;) {
            char* end = strchr(line, '\n');
            if (end) *end = '\0';
            printf("  %s\n", line);
            if (!end) break;
            line = end + 1;
        }
    }
    delete[] text;
    log.clear(tuner);
}

/* GetProcAddress gives a FARPROC; the cast through void (*)(void) tells the
 * compiler the change of type is meant. */
template <class Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(module, name)));
}

/* ---------------------------------------------------------------------------
 * The host
 * ------------------------------------------------------------------------- */

/* Stores the dish's current position under name and prints its number. */
void StorePosition(IDiseqcControl* diseqc, const char* name, const TunerLog& log,
                   IBaseFilter* tuner) {
    char call[128];
    snprintf(call, sizeof call, "IDiseqcControl::StorePosition(\"%s\")", name);
    Show(call, diseqc->StorePosition(name));
    LONG number = 0;
    if (SUCCEEDED(diseqc->FindPosition(name, &number))) {
        printf("  stored as number %ld\n", static_cast<long>(number));
    }
    ShowBlocks(log, tuner);
}

/* One channel change: "Motor.Positon" takes the positioner's number for the
 * channel's satellite. */
void TuneChannel(IBDAPlugin* plugin, IDiseqcControl* diseqc, const Channel& channel,
                 const TunerLog& log, IBaseFilter* tuner) {
    LONG position = 0;
    if (channel.satellite) diseqc->FindPosition(channel.satellite, &position);
    ITuneRequest* request = MakeRequest(channel, position);
    char call[160];
    snprintf(call, sizeof call, "IBDAPlugin::Tune(%s, %ld MHz %s, port %ld, motor %ld)",
             channel.name, static_cast<long>(channel.frequency / 1000),
             channel.polarisation == BDA_POLARISATION_LINEAR_H ? "H" : "V",
             static_cast<long>(channel.port), static_cast<long>(position));
    Show(call, plugin->Tune(request));
    ShowBlocks(log, tuner);
    /* The plug-in keeps no reference to the request. */
    printf("  request released: %lu references left\n", request->Release());
}

int Run(HMODULE pluginModule, HMODULE tunerModule) {
    CreateTestTunerFn createTestTuner = Export<CreateTestTunerFn>(tunerModule, "CreateTestTuner");
    TunerLog log;
    log.get = Export<GetTestTunerLogFn>(tunerModule, "GetTestTunerLog");
    log.clear = Export<ClearTestTunerLogFn>(tunerModule, "ClearTestTunerLog");
    log.refuse = Export<RefuseTestTunerBlocksFn>(tunerModule, "RefuseTestTunerBlocks");
    CreateBDAPluginFn createBDAPlugin = Export<CreateBDAPluginFn>(pluginModule, "CreateBDAPlugin");
    if (!createTestTuner || !log.get || !log.clear || !log.refuse || !createBDAPlugin) {
        printf("GetProcAddress: an export is missing\n");
        return 1;
    }

    /* 1. The graph, with the tuner under the name the plug-in looks for. */
    IFilterGraph* graph = NULL;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER,
                                  __uuidof(IFilterGraph), reinterpret_cast<void**>(&graph));
    Show("CoCreateInstance(CLSID_FilterGraph)", hr);
    if (FAILED(hr)) return 1;
    IBaseFilter* tuner = NULL;
    hr = createTestTuner(&tuner);
    Show("CreateTestTuner", hr);
    if (SUCCEEDED(hr)) {
        hr = graph->AddFilter(tuner, SATTUNER_FILTER_NAME_W);
        Show("IFilterGraph::AddFilter(tuner, \"" SATTUNER_FILTER_NAME_A "\")", hr);
    }
    if (FAILED(hr)) {
        if (tuner) tuner->Release();
        graph->Release();
        return 1;
    }

    /* 2. The plug-in, attached to the graph. SetFilterGraph answers
     * E_NOTIMPL when it succeeds. */
    IBDAPlugin* plugin = NULL;
    hr = createBDAPlugin(&CLSID_SatTunerPlugin, &plugin);
    Show("CreateBDAPlugin", hr);
    IDiseqcControl* diseqc = NULL;
    if (SUCCEEDED(hr)) {
        hr = plugin->SetFilterGraph(graph, 0);
        Show("IBDAPlugin::SetFilterGraph", hr);
        if (SATTUNER_SUCCEEDED_OR_NOTIMPL(hr)) {
            printf("  attached: E_NOTIMPL is its success\n");
            hr = plugin->QueryInterface(IID_IDiseqcControl, reinterpret_cast<void**>(&diseqc));
        }
    }
    if (diseqc) {
        /* 3. The dish set-up: a position needs a number in MotorPosition.ini
         * before a tune can turn the dish there. The positioner stores where
         * the dish stands, so the host drives it between the two. */
        StorePosition(diseqc, "Thor 0.8W", log, tuner);
        Show("IDiseqcControl::PositionerCommand(drive east, 40 steps)",
             diseqc->PositionerCommand(SATTUNER_POSITIONER_DRIVE_EAST, 40, 0));
        ShowBlocks(log, tuner);
        StorePosition(diseqc, "Hot Bird 13E", log, tuner);

        /* 4. Three channel changes. Each sends the value request, then the
         * switch selection and the goto that the dish may not have yet; the
         * dish now stands at "Hot Bird 13E", so the third one turns it. */
        const Channel channels[] = {
            {"Astra 19.2E", 11778000, 27500, BDA_POLARISATION_LINEAR_V, 0, NULL},
            {"Astra 28.2E", 10773000, 22000, BDA_POLARISATION_LINEAR_H, 1, NULL},
            {"Thor 0.8W", 11216000, 24500, BDA_POLARISATION_LINEAR_V, 2, "Thor 0.8W"},
        };
        for (size_t i = 0; i < sizeof channels / sizeof channels[0]; ++i) {
            TuneChannel(plugin, diseqc, channels[i], log, tuner);
        }

        /* 5. A refusal: the next DiSEqC message reaches the bus, then the
         * driver answers E_FAIL. The host's goto answers the driver's code.
         * The dish may have started to turn, so the plug-in no longer
         * knows where it stands: the tune to the channel before sends its
         * goto again. */
        Show(
            "RefuseTestTunerBlocks(DiSEqC, 1, E_FAIL, after the bus)",
            log.refuse(tuner, SATTESTTUNER_BLOCK_DISEQC, 1, E_FAIL, SATTESTTUNER_REFUSE_AFTER_BUS));
        Show("IDiseqcControl::GotoPositionByName(\"Hot Bird 13E\")",
             diseqc->GotoPositionByName("Hot Bird 13E"));
        ShowBlocks(log, tuner);
        TuneChannel(plugin, diseqc, channels[2], log, tuner);
        diseqc->Release();
    }

    /* 6. The plug-in lets go of the graph and the tuner before the graph
     * goes; then its last reference goes. */
    if (plugin) {
        hr = plugin->ReleaseFilterGraph();
        Show("IBDAPlugin::ReleaseFilterGraph", hr);
        if (SATTUNER_SUCCEEDED_OR_NOTIMPL(hr)) printf("  detached: E_NOTIMPL is its success\n");
        printf("IBDAPlugin::Release: %lu\n", plugin->Release());
    }
    graph->Release();
    printf("IBaseFilter::Release (the tuner): %lu\n", tuner->Release());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* pluginPath = argc > 1 ? argv[1] : "SatTunerPlugin.dll";
    const char* tunerPath = argc > 2 ? argv[2] : "SatTestTuner.dll";
    HMODULE tunerModule = LoadLibraryA(tunerPath);
    HMODULE pluginModule = LoadLibraryA(pluginPath);
    printf("LoadLibrary(%s): %s\n", tunerPath, tunerModule ? "loaded" : "failed");
    printf("LoadLibrary(%s): %s\n", pluginPath, pluginModule ? "loaded" : "failed");
    int status = 1;
    /* The platform's filter graph needs COM; the plug-in doesn't. */
    if (tunerModule && pluginModule && SUCCEEDED(CoInitialize(NULL))) {
        status = Run(pluginModule, tunerModule);
        CoUninitialize();
    }
    /* Only once every object of a DLL is released may it be unloaded. */
    if (pluginModule) FreeLibrary(pluginModule);
    if (tunerModule) FreeLibrary(tunerModule);
    return status;
}
