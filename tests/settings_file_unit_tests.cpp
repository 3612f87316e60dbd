// The settings file as an object reads it: one look takes the whole file or
// keeps what it had, also while another program keeps opening the file
// without sharing, a millisecond at a time.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "DiseqcSettings.h"
#include "TestDataFolder.h"

namespace {

constexpr char kWhole[] =
    "[DiSEqC]\r\nSwitchRepeats=2\r\nGotoRepeats=1\r\nPauseMs=20\r\n"
    "[Motor]\r\nLatitude=52N\r\nLongitude=0E\r\nDegreesPerSecond=1.5\r\nMostWaitSeconds=30\r\n"
    "[Satellites]\r\n1=19.2E\r\n2=13E\r\n";

bool IsWhole(const sattuner::DiseqcSettings& s) {
    return s.switchRepeats == 2 && s.gotoRepeats == 1 && s.pauseMs == 20 && s.motor.hasSite &&
           s.motor.degreesPerSecond == 1.5 && s.motor.mostWaitSeconds == 30 &&
           s.motor.satellites.count == 2;
}

bool IsNothing(const sattuner::DiseqcSettings& s) {
    return s.switchRepeats == 0 && s.gotoRepeats == 0 && s.pauseMs == 0 && !s.motor.hasSite &&
           s.motor.degreesPerSecond == 0 && s.motor.mostWaitSeconds == 45 &&
           s.motor.satellites.count == 0;
}

// Each new object makes its first look while the file comes and goes under
// another program's exclusive opens: it has all of the settings or none.
TEST(SettingsFile, ALookTakesTheWholeFileOrNothing) {
    support::TestDataFolder data;
    const std::string positions = data.FilePath("MotorPosition.ini");
    data.Write("SatTunerPlugin.ini", kWhole);

    std::atomic<bool> stop{false};
    std::thread holder([&] {
        const std::string path = data.FilePath("SatTunerPlugin.ini");
        while (!stop) {
            HANDLE held =
                CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
            SwitchToThread();
        }
    });
    int whole = 0;
    int nothing = 0;
    for (int i = 0; i < 3000; ++i) {
        sattuner::DiseqcSettingsFile file(positions.c_str());
        const sattuner::DiseqcSettings& read = file.Current();
        if (IsWhole(read)) {
            ++whole;
        } else if (IsNothing(read)) {
            ++nothing;
        } else {
            ADD_FAILURE() << "a part of the settings after " << i << " objects";
            break;
        }
    }
    stop = true;
    holder.join();
    // Once the other program is gone, the next object takes it all.
    sattuner::DiseqcSettingsFile after(positions.c_str());
    EXPECT_TRUE(IsWhole(after.Current())) << whole << " whole, " << nothing << " none";
}

}  // namespace
