// The process's allocator, replaced so that a test can make allocations
// fail: after a given number of allocations, each further one throws,
// std::bad_alloc or another exception, until the test lets go. Linked only
// into the suites that use it.
#pragma once

#include <cstddef>

namespace hooks {

enum class Fault { BadAlloc, OtherException };

// Allocations still allowed before each further one throws fault.
void FailAllocationsAfter(long allowed, Fault fault = Fault::BadAlloc);
// Every allocation succeeds again.
void StopFailingAllocations();
// Blocks allocated and not yet freed.
long LiveBlocks();

// Fails allocations as asked for the scope's lifetime.
class FailingAllocations {
public:
    explicit FailingAllocations(long allowed, Fault fault = Fault::BadAlloc) {
        FailAllocationsAfter(allowed, fault);
    }
    ~FailingAllocations() { StopFailingAllocations(); }
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;
};

}  // namespace hooks
