// A request block as the card's driver reads it: the fields taken from the
// 188 bytes at the offsets the driver knows (HostContract.h), never through
// the product's own struct, and put back the same way.
#pragma once

#include <windows.h>

#include <vector>

#include "HostContract.h"

namespace sim {

struct DriverBlock {
    BYTE message[contract::kMessageCapacity];
    BYTE messageLength;
    ULONG command;
    BYTE selector1;
    BYTE selector2;
    LONG value;

    // The fields of bytes (missing bytes read as zero; the rest is ignored).
    static DriverBlock Decode(const BYTE* bytes, size_t size);
    static DriverBlock Decode(const std::vector<BYTE>& bytes);
    // 188 bytes: the fields at their offsets, zero elsewhere.
    std::vector<BYTE> Encode() const;
};

}  // namespace sim
