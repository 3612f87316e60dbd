// The dish-equipment half of the plug-in object: the named store of motor
// positions kept in "MotorPosition.ini", driven through the positioner
// commands that the concrete object supplies.
#pragma once

#include <windows.h>

#include <vector>

#include "SatTunerPlugin.h"

namespace sattuner {

inline constexpr size_t kPositionNameSize = MAX_PATH;

// One stored position: the positioner's slot number and the host's name.
struct MotorPosition {
    LONG number;
    char name[kPositionNameSize];  // ANSI, NUL-terminated, at most 259 characters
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
    void LoadPositions();
    LONG FindFreeNumber() const;
    const MotorPosition* FindByName(const char* positionName) const;
    HRESULT DriveTo(LONG number);
};

// Splits one "name,number" entry of the file into a record.
void ParsePositionEntry(const char* value, MotorPosition& record);

}  // namespace sattuner
