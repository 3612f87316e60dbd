/* InstalledVersion.c - the version of the plug-in DLL at a path, and whether
 * a host built with this header, and of this program's bitness, can use it.
 *   InstalledVersion [PATH\SatTunerPlugin.dll] */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "SatTunerPlugin.h"

/* The machine this host is built for: it loads only DLLs built for it. */
#ifdef _WIN64
#define HOST_MACHINE IMAGE_FILE_MACHINE_AMD64
#else
#define HOST_MACHINE IMAGE_FILE_MACHINE_I386
#endif

/* What the version resource of a DLL says about it. */
typedef struct {
    WORD version[3];       /* major, minor, patch */
    char product[64];      /* "ProductName": "SatTunerPlugin" for every DLL of the zip */
    char internalName[64]; /* "InternalName": "SatTunerPlugin" for the plug-in only */
} PluginVersion;

/* One text of the resource's StringFileInfo block ("" when it has none). */
static void ReadText(void* resource, const char* name, char* text, size_t size) {
    char key[64] = "\\StringFileInfo\\040904B0\\";
    char* value = NULL;
    UINT length = 0;
    text[0] = '\0';
    strcat(key, name);
    if (VerQueryValueA(resource, key, (void**)&value, &length) && value && length > 0) {
        strncpy(text, value, size - 1);
        text[size - 1] = '\0';
    }
}

/* Major, minor, patch and names from the version resource of the file at
 * path. */
static BOOL ReadPluginVersion(const char* path, PluginVersion* found) {
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &unused);
    void* resource;
    VS_FIXEDFILEINFO* fixed = NULL;
    UINT length = 0;
    BOOL read = FALSE;
    if (size == 0) return FALSE;
    resource = malloc(size);
    if (!resource) return FALSE;
    if (GetFileVersionInfoA(path, 0, size, resource) &&
        VerQueryValueA(resource, "\\", (void**)&fixed, &length) && length >= sizeof *fixed) {
        found->version[0] = HIWORD(fixed->dwFileVersionMS);
        found->version[1] = LOWORD(fixed->dwFileVersionMS);
        found->version[2] = HIWORD(fixed->dwFileVersionLS);
        ReadText(resource, "ProductName", found->product, sizeof found->product);
        ReadText(resource, "InternalName", found->internalName, sizeof found->internalName);
        read = TRUE;
    }
    free(resource);
    return read;
}

/* The machine the file at path is built for, from its PE header; 0 when it
 * is no PE file. */
static WORD ReadMachine(const char* path) {
    unsigned char dos[64];
    unsigned char pe[6];
    unsigned long offset;
    WORD machine = 0;
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    if (fread(dos, 1, sizeof dos, file) == sizeof dos && dos[0] == 'M' && dos[1] == 'Z') {
        offset = dos[60] | (unsigned long)dos[61] << 8 | (unsigned long)dos[62] << 16 |
                 (unsigned long)dos[63] << 24;
        if (offset < 0x10000000UL && fseek(file, (long)offset, SEEK_SET) == 0 &&
            fread(pe, 1, sizeof pe, file) == sizeof pe && memcmp(pe, "PE\0\0", 4) == 0) {
            machine = (WORD)(pe[4] | pe[5] << 8);
        }
    }
    fclose(file);
    return machine;
}

/* SatTunerPlugin.dll in this program's own folder, whatever the current
 * one; path holds MAX_PATH bytes. */
static const char* DllBesideThisProgram(char* path) {
    const DWORD length = GetModuleFileNameA(NULL, path, MAX_PATH);
    char* name = length > 0 && length < MAX_PATH ? strrchr(path, '\\') : NULL;
    if (!name || (size_t)(name + 1 - path) + sizeof "SatTunerPlugin.dll" > MAX_PATH) {
        return "SatTunerPlugin.dll";
    }
    strcpy(name + 1, "SatTunerPlugin.dll");
    return path;
}

static const char* MachineName(WORD machine) {
    switch (machine) {
        case IMAGE_FILE_MACHINE_I386:
            return "x86";
        case IMAGE_FILE_MACHINE_AMD64:
            return "x64";
        default:
            return "another machine";
    }
}

int main(int argc, char** argv) {
    char beside[MAX_PATH];
    const char* path = argc > 1 ? argv[1] : DllBesideThisProgram(beside);
    const char* shown = argc > 1 ? argv[1] : "SatTunerPlugin.dll";
    PluginVersion found;
    WORD machine;
    if (!ReadPluginVersion(path, &found)) {
        printf("%s: no version resource\n", shown);
        return 1;
    }
    printf("%s: %s %u.%u.%u, header %s\n", shown, found.internalName, (unsigned)found.version[0],
           (unsigned)found.version[1], (unsigned)found.version[2], SATTUNER_VERSION_STRING);
    /* The test tuner of the zip has the same product name and version. */
    if (strcmp(found.product, "SatTunerPlugin") != 0 ||
        strcmp(found.internalName, "SatTunerPlugin") != 0) {
        printf("not the plug-in: this host can't use it\n");
        return 2;
    }
    machine = ReadMachine(path);
    if (machine == 0) {
        printf("can't read its header: give the DLL's full path\n");
        return 1;
    }
    if (machine != HOST_MACHINE) {
        printf("built for %s, this host is %s: it can't use it\n", MachineName(machine),
               MachineName(HOST_MACHINE));
        return 3;
    }
    /* Within one major version nothing changes; a later minor only adds. */
    if (found.version[0] != SATTUNER_VERSION_MAJOR) {
        printf("another major version: this host can't use it\n");
        return 4;
    }
    printf("this host can use it\n");
    return 0;
}
