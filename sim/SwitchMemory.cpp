/*
 * Merges each message into the remembered bits and reads single fields back out.
 */
#include "SwitchMemory.h"

namespace sim {

bool SwitchMemory::Write(BYTE data, bool missesFirst) {
    const int mask = data >> 4;
    const int bits = (bits_ & ~mask) | (data & mask & 0x0F);
    const int known = known_ | mask;
    const int asked = known << 4 | bits;
    const bool changes = bits != bits_ || known != known_;
    const bool missed = missesFirst && changes && asked != lastAsked_;
    // Stored even on a miss, so the same request repeated next is obeyed.
    lastAsked_ = asked;
    if (missed) return false;
    bits_ = bits;
    known_ = known;
    return true;
}

int SwitchMemory::Value(int mask) const {
    // A zero mask would keep the loop below from ending.
    if ((known_ & mask) != mask || mask == 0) return -1;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    return (bits_ & mask) >> shift;
}

}  // namespace sim
