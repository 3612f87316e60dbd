// The dish-equipment half of the plug-in object: the named store of motor
// positions kept in "MotorPosition.ini", driven through the positioner
// commands that the concrete object supplies.
#pragma once

#include <windows.h>

#include <vector>

#include "ObjectLock.h"
#include "SatTunerPlugin.h"
#include "SharedIniFile.h"
#include "SupportTrace.h"

namespace sattuner {

inline constexpr size_t kPositionNameSize = MAX_PATH;

// One stored position: the positioner's slot number and the host's name.
struct MotorPosition {
    LONG number;
    char name[kPositionNameSize];  // ANSI, NUL-terminated, at most 259 characters
};

class CDiseqcControlBase : public IDiseqcControl {
public:
    // lock: the object's one lock, which the host-facing half holds.
    explicit CDiseqcControlBase(ObjectLock& lock);
    CDiseqcControlBase(const CDiseqcControlBase&) = delete;
    CDiseqcControlBase& operator=(const CDiseqcControlBase&) = delete;

    // Defaults until the concrete object supplies the driver path.
    HRESULT STDMETHODCALLTYPE SendDiseqcMessage(const BYTE*, ULONG, ULONG, ULONG) noexcept override;
    HRESULT STDMETHODCALLTYPE PositionerCommand(ULONG, BYTE, BYTE) noexcept override;
    HRESULT STDMETHODCALLTYPE GetCapability(LONG*) noexcept override;

    // The named position store.
    HRESULT STDMETHODCALLTYPE GetPositionCount(LONG* count) noexcept override;
    HRESULT STDMETHODCALLTYPE GetPositionName(ULONG index, char* buffer,
                                              ULONG size) noexcept override;
    HRESULT STDMETHODCALLTYPE GotoPositionByName(const char* positionName) noexcept override;
    HRESULT STDMETHODCALLTYPE GotoPosition(LONG number) noexcept override;
    HRESULT STDMETHODCALLTYPE FindPosition(const char* positionName,
                                           LONG* number) noexcept override;
    HRESULT STDMETHODCALLTYPE StorePosition(const char* positionName) noexcept override;

    virtual ~CDiseqcControlBase() = default;

protected:
    // The goto of a stored position that the store itself sends (by name, by
    // number, for a tune); the concrete object may frame it for equipment
    // that misses a message. The host's own positioner commands don't come here.
    virtual HRESULT GotoSlot(BYTE number) { return PositionerCommand(POSITIONER_GOTO, number, 0); }

    std::vector<MotorPosition> positions;  // record i is key i+1 of the file
    char iniPath[MAX_PATH] = {};           // empty when no data folder could be had
    // The object's one lock (the host-facing half holds it): host threads may
    // share one object, and any position operation may load the list anew.
    ObjectLock& objectLock;
    SupportTrace trace;  // the host calls of both halves, when the user asks

private:
    // Loads the file again when it changed since it was last read, going by
    // its time and size; other objects and other programs write it too. A
    // file that can't be read leaves the list as it was.
    HRESULT LoadPositions();
    const MotorPosition* FindByName(const char* positionName) const;
    HRESULT DriveTo(LONG number);
    // The store itself, over the list as the file holds it; the caller
    // holds the file's lock.
    HRESULT StoreUnderLock(const char* positionName);

    FileStamp loadedStamp;  // the file as positions holds it
    LONG fileCount = 0;     // its key "0", which may count more than were read
};

}  // namespace sattuner
