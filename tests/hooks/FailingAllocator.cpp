/*
 * Puts malloc and free behind the global operator new and delete, with a countdown that decides
 * when an allocation throws. The forms of new defined here all end in Allocate and the forms of
 * delete in Free, which keeps the count of live blocks in step. The countdown and the fault kind
 * belong to the whole process, so allocations on other threads use up the allowance too.
 */
#include "FailingAllocator.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace hooks {

namespace {

std::atomic<long> liveBlocks{0};
// Allocations still allowed before the next one fails; negative: no limit.
std::atomic<long> allowedAllocations{-1};
std::atomic<Fault> fault{Fault::BadAlloc};

// Thrown for Fault::OtherException; it allocates nothing itself, since the
// allocation it stands for has just failed.
struct InjectedFault {};

void* Allocate(std::size_t size) {
    const long allowed = allowedAllocations.load();
    // Zero is never counted down further, so failure lasts: with 2 allowed, the value goes 2, 1,
    // 0, two calls succeed and the third and later ones throw.
    if (allowed == 0) {
        if (fault.load() == Fault::OtherException) throw InjectedFault{};
        throw std::bad_alloc();
    }
    if (allowed > 0) allowedAllocations.store(allowed - 1);
    // malloc(0) may answer null, which would look like a failure.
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

void FailAllocationsAfter(long allowed, Fault kind) {
    // The kind is stored first, so a thread that sees the new allowance also sees its kind.
    fault.store(kind);
    allowedAllocations.store(allowed);
}

void StopFailingAllocations() { allowedAllocations.store(-1); }

long LiveBlocks() { return liveBlocks.load(); }

}  // namespace hooks

void* operator new(std::size_t size) { return hooks::Allocate(size); }
void* operator new[](std::size_t size) { return hooks::Allocate(size); }
// Catches the injected exception as well as bad_alloc; either one leaving a noexcept function
// would end the process.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return hooks::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* block) noexcept { hooks::Free(block); }
void operator delete[](void* block) noexcept { hooks::Free(block); }
void operator delete(void* block, std::size_t) noexcept { hooks::Free(block); }
void operator delete[](void* block, std::size_t) noexcept { hooks::Free(block); }
