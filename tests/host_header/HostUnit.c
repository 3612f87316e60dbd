/* A C host's unit: the plug-in's interfaces called through lpVtbl and the
 * COBJMACROS call macros, the host's property object built as a C table,
 * the request block and the export types, beside the platform's headers. */
#define COBJMACROS
#include "HostIncludes.h"
#include "SlotProbe.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

/* Answers 0 when the check holds and 1 when it does not, so callers can add the results up into a
   count of failures. */
static int Expect(int holds, const char* what) {
    if (holds) return 0;
    printf("C: %s\n", what);
    return 1;
}

/* Needs the caller to hold exactly one reference, because the counts below are absolute. The
   number in each PROBE_ANSWER is the method's place in the table, counted from 0 with
   QueryInterface, so a method declared out of order gives the wrong answer. */
static int CallsPlugin(IBDAPlugin* plugin) {
    int failures = 0;
    IUnknown* identity = NULL;
    BSTR name = NULL;
    failures +=
        Expect(plugin->lpVtbl->QueryInterface(plugin, &IID_IUnknown, (void**)&identity) == S_OK &&
                   (void*)identity == (void*)plugin,
               "IBDAPlugin::QueryInterface");
    /* The caller's reference is 1 and the one from QueryInterface is 2, so AddRef answers 3 and
       the Release after it 2. */
    failures += Expect(IBDAPlugin_AddRef(plugin) == 3, "IBDAPlugin::AddRef");
    failures += Expect(IBDAPlugin_Release(plugin) == 2, "IBDAPlugin::Release");
    failures += Expect(IBDAPlugin_RegisterPlugin(plugin) == PROBE_ANSWER(3), "RegisterPlugin");
    failures += Expect(IBDAPlugin_SetFilterGraph(plugin, NULL, PROBE_LONG) == PROBE_ANSWER(4),
                       "SetFilterGraph");
    failures +=
        Expect(IBDAPlugin_ReleaseFilterGraph(plugin) == PROBE_ANSWER(5), "ReleaseFilterGraph");
    failures += Expect(IBDAPlugin_put_Name(plugin, PROBE_WIDE_NAME) == PROBE_ANSWER(6), "put_Name");
    failures += Expect(IBDAPlugin_get_Name(plugin, &name) == PROBE_ANSWER(7), "get_Name");
    failures += Expect(IBDAPlugin_Tune(plugin, NULL) == PROBE_ANSWER(8), "Tune");
    failures += Expect(IBDAPlugin_Reserved(plugin, PROBE_LONG) == PROBE_ANSWER(9), "Reserved");
    /* Null if QueryInterface failed; otherwise this gives its reference back and leaves the
       caller's alone. */
    if (identity) IUnknown_Release(identity);
    return failures;
}

/* Covers table places 3 to 12 in order, right after the three IUnknown methods. The reference that
   QueryInterface adds is released at the end, which the final count in CCallsProbes relies on. */
static int CallsDiseqc(IDiseqcControl* diseqc) {
    int failures = 0;
    IDiseqcControl* again = NULL;
    const BYTE message[1] = {PROBE_BYTE};
    char buffer[1];
    LONG value = 0;
    failures +=
        Expect(IDiseqcControl_QueryInterface(diseqc, &IID_IDiseqcControl, (void**)&again) == S_OK &&
                   again == diseqc,
               "IDiseqcControl::QueryInterface");
    failures += Expect(
        IDiseqcControl_SendDiseqcMessage(diseqc, message, 1, PROBE_ULONG, 0) == PROBE_ANSWER(3),
        "SendDiseqcMessage");
    failures += Expect(
        IDiseqcControl_PositionerCommand(diseqc, SATTUNER_POSITIONER_GOTO, PROBE_BYTE, 1) == PROBE_ANSWER(4),
        "PositionerCommand");
    failures +=
        Expect(IDiseqcControl_GetCapability(diseqc, &value) == PROBE_ANSWER(5), "GetCapability");
    failures += Expect(IDiseqcControl_GetPositionCount(diseqc, &value) == PROBE_ANSWER(6),
                       "GetPositionCount");
    failures +=
        Expect(IDiseqcControl_GetPositionName(diseqc, PROBE_ULONG, buffer, 1) == PROBE_ANSWER(7),
               "GetPositionName");
    failures += Expect(IDiseqcControl_GotoPositionByName(diseqc, PROBE_NAME) == PROBE_ANSWER(8),
                       "GotoPositionByName");
    failures +=
        Expect(IDiseqcControl_GotoPosition(diseqc, PROBE_LONG) == PROBE_ANSWER(9), "GotoPosition");
    failures += Expect(IDiseqcControl_FindPosition(diseqc, PROBE_NAME, &value) == PROBE_ANSWER(10),
                       "FindPosition");
    failures += Expect(IDiseqcControl_StorePosition(diseqc, PROBE_NAME) == PROBE_ANSWER(11),
                       "StorePosition");
    failures +=
        Expect(IDiseqcControl_SetSwitch(diseqc, SATTUNER_SWITCH_COMMITTED, PROBE_ULONG) == PROBE_ANSWER(12),
               "SetSwitch");
    if (again) IDiseqcControl_Release(again);
    return failures;
}

/* The slot names count from 1 and the answers from 0, so HostSlot4 answers as place 3 and
   HostSlot8 as place 7. get_Property follows at place 8, which shows that the unnamed host slots
   before it take up the right room. */
static int CallsProperties(ITuneProperties* properties) {
    int failures = 0;
    ITuneProperties* again = NULL;
    ITuneProperty* property = NULL;
    VARIANT name;
    VariantInit(&name);
    /* A VT_I4 variant owns no memory, so it can be passed by value and dropped without
       VariantClear. */
    V_VT(&name) = VT_I4;
    V_I4(&name) = PROBE_LONG;
    failures += Expect(
        ITuneProperties_QueryInterface(properties, &IID_ITuneProperties, (void**)&again) == S_OK,
        "ITuneProperties::QueryInterface");
    failures += Expect(properties->lpVtbl->HostSlot4(properties) == PROBE_ANSWER(3), "HostSlot4");
    failures += Expect(properties->lpVtbl->HostSlot8(properties) == PROBE_ANSWER(7), "HostSlot8");
    failures += Expect(ITuneProperties_get_Property(properties, name, &property) == PROBE_ANSWER(8),
                       "get_Property");
    if (again) ITuneProperties_Release(again);
    return failures;
}

/* Answers the number of failed checks, 0 when all hold. */
int CCallsProbes(void) {
    IBDAPlugin* plugin = ProbePlugin();
    int failures = 0;
    /* Raises the count to 1 before CallsPlugin, whose expected counts of 3 and 2 start from there. */
    IBDAPlugin_AddRef(plugin);
    failures += CallsPlugin(plugin);
    IBDAPlugin_Release(plugin);
    failures += CallsDiseqc(ProbeDiseqc());
    failures += CallsProperties(ProbeProperties());
    failures += Expect(ProbeReferences() == 0, "references back where they started");
    return failures;
}

/* The host's property object, as a C host builds it: a table of functions
 * and a struct that begins with the table's address. */
typedef struct CTuneProperty {
    /* Has to stay the first member: the functions below cast the interface pointer straight back
       to CTuneProperty, which works only while both share one address. */
    ITuneProperty face;
    LONG references;
} CTuneProperty;

/* Refuses each interface it is asked for and nulls the result, as COM requires on failure. The
   object is reached only through the pointer that CProperty hands out. */
static HRESULT STDMETHODCALLTYPE PropertyQueryInterface(ITuneProperty* This, REFIID riid,
                                                        void** object) {
    (void)This;
    (void)riid;
    *object = NULL;
    return E_NOINTERFACE;
}
static ULONG STDMETHODCALLTYPE PropertyAddRef(ITuneProperty* This) {
    return (ULONG)InterlockedIncrement(&((CTuneProperty*)This)->references);
}
/* Only counts. The object is static, so reaching 0 frees nothing and it can be used again. */
static ULONG STDMETHODCALLTYPE PropertyRelease(ITuneProperty* This) {
    return (ULONG)InterlockedDecrement(&((CTuneProperty*)This)->references);
}
/* This and the next five answer with their own place in the table, one less than the number in the
   name, so a caller can tell which entry it really reached. */
static HRESULT STDMETHODCALLTYPE PropertySlot4(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(3);
}
static HRESULT STDMETHODCALLTYPE PropertySlot5(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(4);
}
static HRESULT STDMETHODCALLTYPE PropertySlot6(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(5);
}
static HRESULT STDMETHODCALLTYPE PropertySlot7(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(6);
}
static HRESULT STDMETHODCALLTYPE PropertySlot8(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(7);
}
static HRESULT STDMETHODCALLTYPE PropertySlot9(ITuneProperty* This) {
    (void)This;
    return PROBE_ANSWER(8);
}
/* Overwrites the variant without clearing it, so a caller should pass one that owns nothing. The
   call answers as place 9, the last in the table. */
static HRESULT STDMETHODCALLTYPE PropertyGetValue(ITuneProperty* This, VARIANT* value) {
    (void)This;
    V_VT(value) = VT_I4;
    V_I4(value) = PROBE_LONG;
    return PROBE_ANSWER(9);
}

/* The initialiser goes by position, so this order is the binary layout callers depend on. The slot
   functions share one signature, and the compiler would not notice two of them swapped. */
static ITunePropertyVtbl propertyTable = {
    PropertyQueryInterface, PropertyAddRef, PropertyRelease, PropertySlot4, PropertySlot5,
    PropertySlot6,          PropertySlot7,  PropertySlot8,   PropertySlot9, PropertyGetValue};
/* The count starts at 0, so CPropertyReferences shows just what callers have taken and not yet
   given back. */
static CTuneProperty property = {{&propertyTable}, 0};

/* Adds no reference for the caller, who must not release the pointer without an AddRef first. */
ITuneProperty* CProperty(void) { return &property.face; }
LONG CPropertyReferences(void) { return property.references; }

/* What a C host does with the exports and the block, compiled only: the
 * probes above never load a DLL. */
HRESULT CHostCreates(HMODULE module, IDiseqcControl** diseqc) {
    /* The step through void (*)(void) keeps compilers from warning about a cast between unlike
       function types; the pointer itself is unchanged. */
    GetPluginIDListFn idList =
        (GetPluginIDListFn)(void (*)(void))GetProcAddress(module, "GetPluginIDList");
    CreateBDAPluginFn create =
        (CreateBDAPluginFn)(void (*)(void))GetProcAddress(module, "CreateBDAPlugin");
    GUID classes[1];
    IBDAPlugin* plugin = NULL;
    TunerExtBlock block;
    HRESULT hr;
    memset(&block, 0, sizeof block);
    block.command = TUNEREXT_CMD_VALUE;
    /* The array has room for one id, and any answer other than exactly 1 counts as failure. */
    if (!idList || !create || idList(classes, 1) != 1) return E_FAIL;
    if (!IsEqualGUID(&classes[0], &CLSID_SatTunerPlugin)) return E_FAIL;
    hr = create(&CLSID_SatTunerKsProxy, &plugin);
    if (FAILED(hr)) return hr;
    hr = IBDAPlugin_QueryInterface(plugin, &IID_IDiseqcControl, (void**)diseqc);
    /* On success the caller's IDiseqcControl reference keeps the object alive after this Release.
       On failure this was the only reference, so the object goes with it. */
    IBDAPlugin_Release(plugin);
    return hr;
}

/* How a C host's get_Property tells the plug-in's names apart: the wide
 * names against the BSTR it is given. */
LONG CPropertyIndexOf(const VARIANT* name) {
    static const WCHAR* const names[] = {
        SATTUNER_PROP_LNB_LOW_FREQUENCY_W, SATTUNER_PROP_LNB_HIGH_FREQUENCY_W,
        SATTUNER_PROP_LNB_SWITCH_TYPE_W, SATTUNER_PROP_LNB_INDEX_W, SATTUNER_PROP_MOTOR_POSITION_W};
    LONG i;
    /* A null BSTR is a legal empty string, but wcscmp would read through it, so it is turned away
       here. */
    if (V_VT(name) != VT_BSTR || !V_BSTR(name)) return -1;
    for (i = 0; i < (LONG)(sizeof names / sizeof names[0]); ++i) {
        if (wcscmp(V_BSTR(name), names[i]) == 0) return i;
    }
    return -1;
}

/* A host attaching its graph: E_NOTIMPL is the plug-in's success here. */
HRESULT CHostAttaches(IBDAPlugin* plugin, IFilterGraph* graph) {
    const HRESULT hr = IBDAPlugin_SetFilterGraph(plugin, graph, 0);
    /* E_NOTIMPL has the failure bit set, so a plain SUCCEEDED test would take a working attach for
       an error. Other failures are passed on unchanged. */
    return SATTUNER_SUCCEEDED_OR_NOTIMPL(hr) ? S_OK : hr;
}

/* The host's data-folder function, of the type the plug-in calls. */
static LONG WINAPIV CStringValue(const char* section, const char* key, char* buffer, int size,
                                 BYTE flag) {
    (void)section;
    (void)key;
    (void)flag;
    if (size > 0) buffer[0] = '\0';
    return 0;
}

/* Returned without a cast, so the compiler checks the function's signature and calling convention
   against the type the plug-in declares. */
VI_GetStringValueFn CStringValueFunction(void) { return CStringValue; }

/* A C host making the test tuner and reading its log, compiled only. */
HRESULT CHostReadsTestTuner(HMODULE module, char* buffer, ULONG size) {
    CreateTestTunerFn create =
        (CreateTestTunerFn)(void (*)(void))GetProcAddress(module, "CreateTestTuner");
    GetTestTunerLogFn log =
        (GetTestTunerLogFn)(void (*)(void))GetProcAddress(module, "GetTestTunerLog");
    ClearTestTunerLogFn clear =
        (ClearTestTunerLogFn)(void (*)(void))GetProcAddress(module, "ClearTestTunerLog");
    IBaseFilter* tuner = NULL;
    ULONG needed = 0;
    HRESULT hr;
    /* The size is checked before the tuner is created, so this early return has nothing to
       release. */
    if (!create || !log || !clear || size < SATTESTTUNER_LOG_LIMIT) return E_FAIL;
    hr = create(&tuner);
    if (FAILED(hr)) return hr;
    hr = log(tuner, buffer, size, &needed);
    /* The log is cleared only once it has been read, so a failed read loses no entries. The tuner
       is released either way, and the caller gets the first failure. */
    if (SUCCEEDED(hr)) hr = clear(tuner);
    IBaseFilter_Release(tuner);
    return hr;
}
