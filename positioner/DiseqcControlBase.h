// The dish-equipment half of the plug-in object: the named store of motor
// positions kept in "MotorPosition.ini", driven through the positioner
// commands that the concrete object supplies.
#pragma once

#include <windows.h>

#include <vector>

#include "SatTunerPlugin.h"
#include "SharedIniFile.h"

namespace sattuner {

inline constexpr size_t kPositionNameSize = MAX_PATH;

// One stored position: the positioner's slot number and the host's name.
struct MotorPosition {
    LONG number;
    char name[kPositionNameSize];  // ANSI, NUL-terminated, at most 259 characters
};

// One lock per object, which the thread holding it may take again.
class ObjectLock {
public:
    ObjectLock() { InitializeCriticalSection(&section_); }
    ~ObjectLock() { DeleteCriticalSection(&section_); }
    ObjectLock(const ObjectLock&) = delete;
    ObjectLock& operator=(const ObjectLock&) = delete;

    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_ = {};
};

class CDiseqcControlBase : public IDiseqcControl {
public:
    CDiseqcControlBase();
    CDiseqcControlBase(const CDiseqcControlBase&) = delete;
    CDiseqcControlBase& operator=(const CDiseqcControlBase&) = delete;

    // Defaults until the concrete object supplies the driver path.
    HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE*, ULONG, ULONG, ULONG) override;
    HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG, BYTE, BYTE) override;
    HRESULT STDMETHODCALLTYPE GetCapability(LONG*) override;

    // The named position store.
    HRESULT STDMETHODCALLTYPE GetPositionCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetPositionName(ULONG index, char* buffer, ULONG size) override;
    HRESULT STDMETHODCALLTYPE GotoPositionByName(const char* positionName) override;
    HRESULT STDMETHODCALLTYPE GotoPosition(LONG number) override;
    HRESULT STDMETHODCALLTYPE FindPosition(const char* positionName, LONG* number) override;
    HRESULT STDMETHODCALLTYPE StorePosition(const char* positionName) override;

    // Declared here so it takes the slot after SetSwitch.
    virtual ~CDiseqcControlBase() = default;

protected:
    std::vector<MotorPosition> positions;  // record i is key i+1 of the file
    char iniPath[MAX_PATH] = {};           // empty when no data folder could be had

private:
    // Loads the file again when it changed since it was last read; other
    // objects and other programs write it too.
    HRESULT LoadPositions();
    LONG FindFreeNumber() const;
    const MotorPosition* FindByName(const char* positionName) const;
    HRESULT DriveTo(LONG number);
    // The store itself, over the list as the file holds it; the caller
    // holds the file's lock when there is a file.
    HRESULT StoreUnderLock(const char* positionName);

    FileStamp loadedStamp;  // the file as positions holds it
    LONG fileCount = 0;     // its key "0", which may count more than were read
    // Host threads may share one object, and any operation may load the list anew.
    ObjectLock listLock;
};

}  // namespace sattuner
