// The factory seen through the allocator: every allocation that building a
// plug-in makes can fail, and each such failure must come back as
// E_OUTOFMEMORY with nothing left allocated and the host's pointer as it was;
// refused calls allocate nothing at all.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "SatTunerPlugin.h"
#include "TestDataFolder.h"

extern "C" HRESULT WINAPI CreateBDAPlugin(const GUID* classId, IBDAPlugin** object);

namespace {

std::atomic<long> liveBlocks{0};
// Allocations still allowed before the next one fails; negative: no limit.
std::atomic<long> allowedAllocations{-1};

void* Allocate(std::size_t size) {
    const long allowed = allowedAllocations.load();
    if (allowed == 0) throw std::bad_alloc();
    if (allowed > 0) allowedAllocations.store(allowed - 1);
    void* block = std::malloc(size ? size : 1);
    if (!block) throw std::bad_alloc();
    ++liveBlocks;
    return block;
}

void Free(void* block) noexcept {
    if (!block) return;
    --liveBlocks;
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, std::size_t) noexcept { Free(block); }
void operator delete[](void* block, std::size_t) noexcept { Free(block); }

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
        const long before = liveBlocks.load();
        allowedAllocations.store(failing);
        const HRESULT hr = CreateBDAPlugin(&kPluginClass, &object);
        allowedAllocations.store(-1);
        if (hr == S_OK) {
            ASSERT_NE(object, kStale);
            EXPECT_EQ(object->Release(), 0u);
            EXPECT_EQ(liveBlocks.load(), before) << "the plug-in leaked";
            break;
        }
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(object, kStale);
        EXPECT_EQ(liveBlocks.load(), before);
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
        const long before = liveBlocks.load();
        EXPECT_EQ(CreateBDAPlugin(c.classId, c.withObject ? &object : nullptr), c.expected);
        EXPECT_EQ(liveBlocks.load(), before);
        if (c.withObject) {
            EXPECT_EQ(object, nullptr);
        }
    }
}

}  // namespace
