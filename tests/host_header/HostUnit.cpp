// A C++ host's unit: the plug-in's interfaces implemented and called as C++
// classes, with __uuidof and IID_PPV_ARGS, beside the platform's headers.
// No C++ library header: the unit must build on the platform's headers alone,
// and in C++98 as in every later standard.
#include "HostIncludes.h"
#include "SlotProbe.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

#if __cplusplus >= 201103L
// With override in force, a probe method whose signature differs from the interface's virtual
// fails to compile instead of quietly adding a new slot. In C++98 the macro is empty, and such a
// slip shows up as a class that stays abstract.
#define HOST_OVERRIDE override
#else
#define HOST_OVERRIDE
#endif

namespace {

// Shared by the three probes, whose AddRef and Release move it together with their own count_, so
// one unmatched AddRef on any of them leaves the sum off by one.
LONG references = 0;

// Slots count from 0 with IUnknown's three methods first, so an interface's first own method
// answers 3: PROBE_ANSWER(3) is 0x00770003. That is a success code but not S_OK, so callers must
// compare the exact value; SUCCEEDED would accept a neighbouring slot too.
HRESULT Answer(int slot, bool argumentsArrived) {
    return argumentsArrived ? PROBE_ANSWER(slot) : E_INVALIDARG;
}

// The null test comes first because strcmp may not be given a null pointer.
bool IsProbeName(const char* name) { return name && strcmp(name, PROBE_NAME) == 0; }

// The IUnknown part of every probe: answers for its own id and IUnknown.
template <typename Interface>
class Probe : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) HOST_OVERRIDE {
        if (!object) return E_POINTER;
        // Single inheritance puts IUnknown at the start of Interface, so one pointer serves both
        // ids. An unknown id sets the caller's pointer to null.
        if (!IsEqualGUID(iid, __uuidof(Interface)) && !IsEqualGUID(iid, __uuidof(IUnknown))) {
            *object = NULL;
            return E_NOINTERFACE;
        }
        *object = static_cast<Interface*>(this);
        // The pointer handed out carries a reference that the caller must give back with Release.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() HOST_OVERRIDE {
        ++references;
        return static_cast<ULONG>(++count_);
    }
    // Reaching 0 destroys nothing: the probes are statics, and their pointers stay usable for the
    // whole run.
    ULONG STDMETHODCALLTYPE Release() HOST_OVERRIDE {
        --references;
        return static_cast<ULONG>(--count_);
    }

private:
    LONG count_;  // the probes are statics, so it starts at 0
};

// The declaration order in IBDAPlugin decides the slots; the numbers passed to Answer restate it
// by hand, from 3 to 9, and must follow any change there.
class PluginProbe : public Probe<IBDAPlugin> {
public:
    HRESULT STDMETHODCALLTYPE RegisterPlugin() HOST_OVERRIDE { return Answer(3, true); }
    HRESULT STDMETHODCALLTYPE SetFilterGraph(IFilterGraph* graph, LONG unused) HOST_OVERRIDE {
        return Answer(4, !graph && unused == PROBE_LONG);
    }
    HRESULT STDMETHODCALLTYPE ReleaseFilterGraph() HOST_OVERRIDE { return Answer(5, true); }
    HRESULT STDMETHODCALLTYPE put_Name(const WCHAR* name) HOST_OVERRIDE {
        return Answer(6, name && wcscmp(name, PROBE_WIDE_NAME) == 0);
    }
    // The caller must pass the address of a null BSTR. No string is allocated, so there is nothing
    // to free afterwards.
    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) HOST_OVERRIDE {
        return Answer(7, name && !*name);
    }
    HRESULT STDMETHODCALLTYPE Tune(ITuneRequest* request) HOST_OVERRIDE {
        return Answer(8, !request);
    }
    HRESULT STDMETHODCALLTYPE Reserved(LONG unused) HOST_OVERRIDE {
        return Answer(9, unused == PROBE_LONG);
    }
};

class DiseqcProbe : public Probe<IDiseqcControl> {
public:
    // Neighbouring parameters get different values, here 1, PROBE_ULONG and 0, so swapped or
    // dropped arguments fail the check. The null test must precede the read of bytes[0].
    HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE* bytes, ULONG length, ULONG unused1,
                                                ULONG unused2) HOST_OVERRIDE {
        return Answer(3, bytes && bytes[0] == PROBE_BYTE && length == 1 && unused1 == PROBE_ULONG &&
                             unused2 == 0);
    }
    HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG command, BYTE param1,
                                                BYTE param2) HOST_OVERRIDE {
        return Answer(4,
                      command == SATTUNER_POSITIONER_GOTO && param1 == PROBE_BYTE && param2 == 1);
    }
    // Output pointers are checked for null but not written, here and in the other slots of this
    // class, so a caller's variable keeps its old value.
    HRESULT STDMETHODCALLTYPE GetCapability(LONG* capability) HOST_OVERRIDE {
        return Answer(5, capability != NULL);
    }
    HRESULT STDMETHODCALLTYPE GetPositionCount(LONG* count) HOST_OVERRIDE {
        return Answer(6, count != NULL);
    }
    HRESULT STDMETHODCALLTYPE GetPositionName(ULONG index, char* buffer, ULONG size) HOST_OVERRIDE {
        return Answer(7, index == PROBE_ULONG && buffer && size == 1);
    }
    HRESULT STDMETHODCALLTYPE GotoPositionByName(const char* name) HOST_OVERRIDE {
        return Answer(8, IsProbeName(name));
    }
    HRESULT STDMETHODCALLTYPE GotoPosition(LONG number) HOST_OVERRIDE {
        return Answer(9, number == PROBE_LONG);
    }
    HRESULT STDMETHODCALLTYPE FindPosition(const char* name, LONG* number) HOST_OVERRIDE {
        return Answer(10, IsProbeName(name) && number);
    }
    HRESULT STDMETHODCALLTYPE StorePosition(const char* name) HOST_OVERRIDE {
        return Answer(11, IsProbeName(name));
    }
    HRESULT STDMETHODCALLTYPE SetSwitch(ULONG switchType, ULONG value) HOST_OVERRIDE {
        return Answer(12, switchType == SATTUNER_SWITCH_COMMITTED && value == PROBE_ULONG);
    }
};

// The HostSlot names count from 1 while the answers count from 0, so HostSlot4 answers 3 and
// get_Property, the ninth slot, answers 8.
class PropertiesProbe : public Probe<ITuneProperties> {
public:
    HRESULT STDMETHODCALLTYPE HostSlot4() HOST_OVERRIDE { return Answer(3, true); }
    HRESULT STDMETHODCALLTYPE HostSlot5() HOST_OVERRIDE { return Answer(4, true); }
    HRESULT STDMETHODCALLTYPE HostSlot6() HOST_OVERRIDE { return Answer(5, true); }
    HRESULT STDMETHODCALLTYPE HostSlot7() HOST_OVERRIDE { return Answer(6, true); }
    HRESULT STDMETHODCALLTYPE HostSlot8() HOST_OVERRIDE { return Answer(7, true); }
    // The VARIANT arrives by value, so this also checks that both languages pass the structure
    // alike. The type is tested before V_I4 reads the union.
    HRESULT STDMETHODCALLTYPE get_Property(VARIANT name, ITuneProperty** property) HOST_OVERRIDE {
        return Answer(8, V_VT(&name) == VT_I4 && V_I4(&name) == PROBE_LONG && property);
    }
};

PluginProbe plugin;
DiseqcProbe diseqc;
PropertiesProbe properties;

// Returns 1 for a failure and 0 otherwise, so callers can add the results up and carry on after a
// miss.
int Expect(bool holds, const char* what) {
    if (holds) return 0;
    printf("C++: %s\n", what);
    return 1;
}

}  // namespace

// C linkage lets the C unit link to these functions. They lend the static object without AddRef,
// so the caller owes no Release unless it takes a reference itself.
extern "C" IBDAPlugin* ProbePlugin(void) { return &plugin; }
extern "C" IDiseqcControl* ProbeDiseqc(void) { return &diseqc; }
extern "C" ITuneProperties* ProbeProperties(void) { return &properties; }
extern "C" LONG ProbeReferences(void) { return references; }

// __uuidof names the same GUIDs as the IID_ constants, and IID_PPV_ARGS
// finds the id from the pointer's type.
extern "C" int CxxChecks(void) {
    int failures = 0;
    failures += Expect(IsEqualGUID(__uuidof(IBDAPlugin), IID_IBDAPlugin), "__uuidof(IBDAPlugin)");
    failures += Expect(IsEqualGUID(__uuidof(IDiseqcControl), IID_IDiseqcControl),
                       "__uuidof(IDiseqcControl)");
    failures += Expect(IsEqualGUID(__uuidof(ITuneProperties), IID_ITuneProperties),
                       "__uuidof(ITuneProperties)");

    IBDAPlugin* identity = ProbePlugin();
    IBDAPlugin* again = NULL;
    failures += Expect(identity->QueryInterface(IID_PPV_ARGS(&again)) == S_OK && again == identity,
                       "QueryInterface(IID_PPV_ARGS(IBDAPlugin))");
    // Gives back the reference taken by QueryInterface, which leaves the shared sum as it was
    // before the call.
    if (again) again->Release();
    IDiseqcControl* control = NULL;
    failures += Expect(ProbeDiseqc()->QueryInterface(IID_PPV_ARGS(&control)) == S_OK,
                       "QueryInterface(IID_PPV_ARGS(IDiseqcControl))");
    if (control) control->Release();
    ITuneProperties* component = NULL;
    failures += Expect(ProbeProperties()->QueryInterface(IID_PPV_ARGS(&component)) == S_OK,
                       "QueryInterface(IID_PPV_ARGS(ITuneProperties))");
    if (component) component->Release();

    TunerExtBlock block;
    memset(&block, 0, sizeof block);
    block.command = TUNEREXT_CMD_DISEQC;
    failures += Expect(sizeof block == 188 && sizeof block.message == TUNEREXT_MESSAGE_MAX,
                       "TunerExtBlock size");
    // Nothing is called here: declaring a null pointer of each type is enough to make the compiler
    // resolve the header's export typedefs.
    CreateBDAPluginFn create = NULL;
    GetPluginIDListFn idList = NULL;
    VI_GetStringValueFn stringValue = NULL;
    CreateTestTunerFn createTuner = NULL;
    GetTestTunerLogFn tunerLog = NULL;
    ClearTestTunerLogFn clearTunerLog = NULL;
    failures += Expect(!create && !idList && !stringValue && !createTuner && !tunerLog &&
                           !clearTunerLog && SATTESTTUNER_LOG_LIMIT > 0,
                       "export types");
    return failures;
}

// The host's property object as the plug-in calls it: get_Value is the
// tenth slot.
extern "C" int CxxCallsProperty(ITuneProperty* property) {
    int failures = 0;
    VARIANT value;
    VariantInit(&value);
    // AddRef must return 1, so the property has to arrive with a count of 0; the Release at the
    // end brings it back there for main's check.
    failures += Expect(property->AddRef() == 1, "ITuneProperty::AddRef");
    failures += Expect(property->HostSlot4() == PROBE_ANSWER(3), "ITuneProperty::HostSlot4");
    // HostSlot4 and HostSlot9 are the two ends of the unnamed run, slots 3 and 8. If both match,
    // get_Value falls on slot 9.
    failures += Expect(property->HostSlot9() == PROBE_ANSWER(8), "ITuneProperty::HostSlot9");
    failures += Expect(property->get_Value(&value) == PROBE_ANSWER(9) && V_VT(&value) == VT_I4 &&
                           V_I4(&value) == PROBE_LONG,
                       "ITuneProperty::get_Value");
    failures += Expect(property->Release() == 0, "ITuneProperty::Release");
    return failures;
}
