/* SampleHost.c - a host in C that loads SatTunerPlugin.dll by path and drives
 * it through SatTunerPlugin.h, printing each call and its result.
 *
 *   SampleHost [PATH\SatTunerPlugin.dll]
 *
 * The plug-in reaches the dish through the card's tuner filter in the host's
 * filter graph. This sample attaches an empty graph of the platform's, so
 * storing a position shows the plug-in's answer for "no tuner in the graph".
 * docs/HOST.md has every call's results. */
#define COBJMACROS
#include <initguid.h> /* this unit defines the header's GUIDs */
#include <windows.h>
#include <dshow.h>

#include <stdio.h>

#include "SatTunerPlugin.h"

static const char* ResultName(HRESULT hr) {
    switch (hr) {
        case S_OK:
            return "S_OK";
        case E_FAIL:
            return "E_FAIL";
        case E_INVALIDARG:
            return "E_INVALIDARG";
        case E_NOINTERFACE:
            return "E_NOINTERFACE";
        case E_NOTIMPL:
            return "E_NOTIMPL";
        case E_OUTOFMEMORY:
            return "E_OUTOFMEMORY";
        case E_POINTER:
            return "E_POINTER";
        case E_UNEXPECTED:
            return "E_UNEXPECTED";
        case VFW_E_NOT_FOUND:
            return "VFW_E_NOT_FOUND";
        default:
            return "";
    }
}

static void Show(const char* call, HRESULT hr) {
    printf("%s: 0x%08lX %s\n", call, (unsigned long)hr, ResultName(hr));
}

static void ShowGuid(const GUID* id) {
    printf("{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned long)id->Data1,
           id->Data2, id->Data3, id->Data4[0], id->Data4[1], id->Data4[2], id->Data4[3],
           id->Data4[4], id->Data4[5], id->Data4[6], id->Data4[7]);
}

/* Names and numbers of the stored motor positions. */
static void ListPositions(IDiseqcControl* diseqc) {
    LONG count = 0;
    LONG i;
    HRESULT hr = IDiseqcControl_GetPositionCount(diseqc, &count);
    Show("IDiseqcControl_GetPositionCount", hr);
    if (FAILED(hr)) return;
    printf("  %ld stored positions\n", (long)count);
    for (i = 0; i < count; ++i) {
        char name[MAX_PATH];
        LONG number = 0;
        hr = IDiseqcControl_GetPositionName(diseqc, (ULONG)i, name, sizeof name);
        if (FAILED(hr)) {
            Show("  IDiseqcControl_GetPositionName", hr);
            continue;
        }
        hr = IDiseqcControl_FindPosition(diseqc, name, &number);
        printf("  %ld: \"%s\", positioner number %ld (FindPosition 0x%08lX)\n", (long)i, name,
               (long)number, (unsigned long)hr);
    }
}

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : "SatTunerPlugin.dll";
    GetPluginIDListFn getPluginIDList;
    CreateBDAPluginFn createBDAPlugin;
    GUID classes[4];
    ULONG classCount;
    IBDAPlugin* plugin = NULL;
    IDiseqcControl* diseqc = NULL;
    IFilterGraph* graph = NULL;
    BOOL comStarted;
    BSTR name = NULL;
    HRESULT hr;

    HMODULE module = LoadLibraryA(path);
    if (!module) {
        printf("LoadLibrary(\"%s\"): error %lu\n", path, (unsigned long)GetLastError());
        return 1;
    }
    printf("LoadLibrary(\"%s\"): loaded\n", path);
    /* GetProcAddress gives a FARPROC; the cast through void (*)(void) tells
     * the compiler the change of type is meant. */
    getPluginIDList = (GetPluginIDListFn)(void (*)(void))GetProcAddress(module, "GetPluginIDList");
    createBDAPlugin = (CreateBDAPluginFn)(void (*)(void))GetProcAddress(module, "CreateBDAPlugin");
    if (!getPluginIDList || !createBDAPlugin) {
        printf("GetProcAddress: the DLL lacks GetPluginIDList or CreateBDAPlugin\n");
        FreeLibrary(module);
        return 1;
    }

    /* The module names its plug-in classes; the first is the one to create. */
    ZeroMemory(classes, sizeof classes);
    classCount = getPluginIDList(classes, sizeof classes / sizeof classes[0]);
    printf("GetPluginIDList: %lu class, ", (unsigned long)classCount);
    ShowGuid(&classes[0]);
    printf("%s\n",
           IsEqualGUID(&classes[0], &CLSID_SatTunerPlugin) ? " (CLSID_SatTunerPlugin)" : "");

    hr = createBDAPlugin(&classes[0], &plugin);
    Show("CreateBDAPlugin", hr);
    if (FAILED(hr)) {
        FreeLibrary(module);
        return 1;
    }

    Show("IBDAPlugin_put_Name(\"Sample host tuner\")",
         IBDAPlugin_put_Name(plugin, L"Sample host tuner"));
    hr = IBDAPlugin_get_Name(plugin, &name);
    Show("IBDAPlugin_get_Name", hr);
    if (SUCCEEDED(hr)) printf("  \"%ls\"\n", name ? name : L"");
    SysFreeString(name);

    /* Writes the plug-in's entry into the host's Plugins\plugins.ini. */
    Show("IBDAPlugin_RegisterPlugin", IBDAPlugin_RegisterPlugin(plugin));

    /* A real host attaches the graph that holds the card's tuner filter,
     * named SATTUNER_FILTER_NAME_W. The plug-in needs no COM apartment; the
     * platform's graph does. */
    comStarted = SUCCEEDED(CoInitialize(NULL));
    if (comStarted) {
        hr = CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IFilterGraph,
                              (void**)&graph);
        Show("CoCreateInstance(CLSID_FilterGraph)", hr);
    }
    if (graph) {
        hr = IBDAPlugin_SetFilterGraph(plugin, graph, 0);
        Show("IBDAPlugin_SetFilterGraph", hr);
        if (SATTUNER_SUCCEEDED_OR_NOTIMPL(hr)) printf("  attached: E_NOTIMPL is its success\n");
    }

    hr = IBDAPlugin_QueryInterface(plugin, &IID_IDiseqcControl, (void**)&diseqc);
    Show("IBDAPlugin_QueryInterface(IID_IDiseqcControl)", hr);
    if (SUCCEEDED(hr)) {
        ListPositions(diseqc);
        hr = IDiseqcControl_StorePosition(diseqc, "Thor 0.8W");
        Show("IDiseqcControl_StorePosition(\"Thor 0.8W\")", hr);
        if (hr == VFW_E_NOT_FOUND) printf("  not stored: no tuner filter in the graph\n");
        if (hr == E_UNEXPECTED) printf("  not stored: no filter graph, so no positioner\n");
        ListPositions(diseqc);
        printf("IDiseqcControl_Release: %lu\n", (unsigned long)IDiseqcControl_Release(diseqc));
    }

    /* The plug-in lets go of the graph before the host destroys it. */
    if (graph) {
        hr = IBDAPlugin_ReleaseFilterGraph(plugin);
        Show("IBDAPlugin_ReleaseFilterGraph", hr);
        if (SATTUNER_SUCCEEDED_OR_NOTIMPL(hr)) printf("  detached: E_NOTIMPL is its success\n");
        IFilterGraph_Release(graph);
    }
    if (comStarted) CoUninitialize();

    /* The last reference: the plug-in object goes away. Only then may the
     * DLL be unloaded. */
    printf("IBDAPlugin_Release: %lu\n", (unsigned long)IBDAPlugin_Release(plugin));
    printf("FreeLibrary: %s\n", FreeLibrary(module) ? "done" : "failed");
    return 0;
}
