/*
 * Lets a test run out of disk space at a chosen point. SetUp skips the test unless the small
 * volume is there, then puts the data folder on it. LeavePagesFree fills the volume with one file
 * and cuts that file back; FreeTheVolume deletes it.
 */
#include "SmallVolume.h"

#include "HostContract.h"
#include "SuiteEnvironment.h"

namespace support {

namespace {

constexpr char kVolume[] = "SatTunerSmallVolume";
constexpr char kFiller[] = "filler.bin";

}  // namespace

void OnSmallVolume::SetUp() {
    const std::string volume = CommonAppData() + "\\" + kVolume + "\\";
    ULARGE_INTEGER available = {};
    ULARGE_INTEGER total = {};
    // More than 1 MiB in total means the path lies on an ordinary disk, which the filler must not
    // fill.
    if (!GetDiskFreeSpaceExA(volume.c_str(), &available, &total, nullptr) ||
        total.QuadPart > 1024 * 1024) {
        GTEST_SKIP() << "no small volume at " << volume
                     << ": this machine could not mount a tmpfs (mount -t tmpfs)";
    }
    data_ = std::make_unique<TestDataFolder>(std::string(kVolume) + "\\" + SuiteName());
    ASSERT_EQ(graph_.AddFilter(&tuner_, contract::kTunerFilterName), S_OK);
}

void OnSmallVolume::LeavePagesFree(DWORD pages) {
    const std::string path = data_->FilePath(kFiller);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const std::string page(kPage, 'f');
    DWORD written = kPage;
    while (written == kPage) {
        if (!WriteFile(file, page.data(), kPage, &written, nullptr)) break;
    }
    LARGE_INTEGER size = {};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    LARGE_INTEGER cut;
    // Rounds down to whole pages, then gives back the pages asked for: 61440 bytes are 15 pages,
    // so pages = 2 cuts the file to 13 pages, 53248 bytes.
    cut.QuadPart = size.QuadPart / kPage * kPage - static_cast<LONGLONG>(pages) * kPage;
    const bool cutDone = cut.QuadPart == size.QuadPart ||
                         (cut.QuadPart >= 0 && SetFilePointerEx(file, cut, nullptr, FILE_BEGIN) &&
                          SetEndOfFile(file));
    CloseHandle(file);
    ASSERT_TRUE(cutDone);
}

void OnSmallVolume::FreeTheVolume() { ASSERT_TRUE(DeleteFileA(data_->FilePath(kFiller).c_str())); }

}  // namespace support
