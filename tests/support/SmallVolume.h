// A test on the small volume (a 64 KiB tmpfs that tests/small_volume.sh
// mounts and the prefix reaches as C:\ProgramData\SatTunerSmallVolume): the
// suite's data folder lies on it, beside a graph with the card's tuner.
// Skips where this machine could not mount one.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "SimTuner.h"
#include "TestDataFolder.h"

namespace support {

class OnSmallVolume : public testing::Test {
protected:
    static constexpr DWORD kPage = 4096;

    void SetUp() override;
    void TearDown() override { data_.reset(); }

    // Fills the volume up to pages free, with a file of the test's own.
    void LeavePagesFree(DWORD pages);
    void FreeTheVolume();

    std::unique_ptr<TestDataFolder> data_;
    sim::SimTunerFilter tuner_;
    sim::FakeGraph graph_;
};

}  // namespace support
