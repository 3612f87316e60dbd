// The factory seen through the allocator: every allocation that building a
// plug-in makes can fail, and each such failure must come back as
// E_OUTOFMEMORY with nothing left allocated and the host's pointer as it was;
// refused calls allocate nothing at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>

#include "FailingAllocator.h"
#include "SatTunerPlugin.h"
#include "TestDataFolder.h"

extern "C" HRESULT WINAPI CreateBDAPlugin(const GUID* classId, IBDAPlugin** object) noexcept;

namespace {

constexpr GUID kPluginClass = {
    0xDFC01A9B, 0x5803, 0x4772, {0xA5, 0xFB, 0xD7, 0x29, 0x59, 0x2F, 0x53, 0xEA}};

IBDAPlugin* const kStale = reinterpret_cast<IBDAPlugin*>(static_cast<uintptr_t>(0xBAADF00D));

TEST(PluginFactoryAllocation, EveryFailedAllocationGivesOutOfMemoryAndLeavesNothing) {
    support::TestDataFolder data;
    // Stored positions make construction allocate their list too.
    data.Write("MotorPosition.ini", "[Position]\r\n0=2\r\n1=East,1\r\n2=West,2\r\n");

    long failing = 0;
    for (;; ++failing) {
        ASSERT_LT(failing, 100) << "construction never succeeded";
        SCOPED_TRACE("allocation " + std::to_string(failing) + " fails");
        IBDAPlugin* object = kStale;
        const long before = hooks::LiveBlocks();
        hooks::FailAllocationsAfter(failing);
        const HRESULT hr = CreateBDAPlugin(&kPluginClass, &object);
        hooks::StopFailingAllocations();
        if (hr == S_OK) {
            ASSERT_NE(object, kStale);
            EXPECT_EQ(object->Release(), 0u);
            EXPECT_EQ(hooks::LiveBlocks(), before) << "the plug-in leaked";
            break;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(object, kStale);
        EXPECT_EQ(hooks::LiveBlocks(), before);
    }
    // At least the object itself and the list of stored positions.
    EXPECT_GE(failing, 2) << "the position file was not loaded";
}

TEST(PluginFactoryAllocation, RefusedCallsAllocateNothing) {
    support::TestDataFolder data;
    const GUID unknownClass = {};
    struct Case {
        const char* name;
        const GUID* classId;
        bool withObject;
        HRESULT expected;
    };
    const Case cases[] = {
        {"unknown class", &unknownClass, true, E_NOINTERFACE},
        {"null class id", nullptr, true, E_POINTER},
        {"null object address", &kPluginClass, false, E_POINTER},
        {"null object address, unknown class", &unknownClass, false, E_POINTER},
        {"both null", nullptr, false, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IBDAPlugin* object = kStale;
        const long before = hooks::LiveBlocks();
        EXPECT_EQ(CreateBDAPlugin(c.classId, c.withObject ? &object : nullptr), c.expected);
        EXPECT_EQ(hooks::LiveBlocks(), before);
        if (c.withObject) {
            EXPECT_EQ(object, nullptr);
        }
    }
}

}  // namespace
