/*
 * Converts request blocks between their fixed byte layout and the fields of DriverBlock. Decode
 * and Encode use the same offsets and must change together.
 */
#include "DriverBlock.h"

#include <cstring>

namespace sim {

namespace {

ULONG ReadWord(const BYTE* bytes, size_t offset) {
    // Lowest byte first: 01 02 00 00 reads as 0x201. The casts come before the shifts so that a
    // high top byte is not shifted into the sign of an int.
    return static_cast<ULONG>(bytes[offset]) | static_cast<ULONG>(bytes[offset + 1]) << 8 |
           static_cast<ULONG>(bytes[offset + 2]) << 16 |
           static_cast<ULONG>(bytes[offset + 3]) << 24;
}

void WriteWord(std::vector<BYTE>& bytes, size_t offset, ULONG word) {
    for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<BYTE>(word >> (8 * i));
}

}  // namespace

DriverBlock DriverBlock::Decode(const BYTE* bytes, size_t size) {
    std::vector<BYTE> whole(contract::kBlockSize, 0);
    // A short block reads as if padded with zeros, a null pointer as all zeros, and bytes past the
    // block size are dropped.
    if (bytes) memcpy(whole.data(), bytes, size < whole.size() ? size : whole.size());
    DriverBlock block = {};
    memcpy(block.message, &whole[contract::kMessageOffset], contract::kMessageCapacity);
    block.messageLength = whole[contract::kMessageLengthOffset];
    block.command = ReadWord(whole.data(), contract::kCommandOffset);
    block.selector1 = whole[contract::kSelector1Offset];
    block.selector2 = whole[contract::kSelector2Offset];
    block.value = static_cast<LONG>(ReadWord(whole.data(), contract::kValueOffset));
    return block;
}

DriverBlock DriverBlock::Decode(const std::vector<BYTE>& bytes) {
    return Decode(bytes.data(), bytes.size());
}

std::vector<BYTE> DriverBlock::Encode() const {
    // Bytes that belong to no field stay zero, so decoding and encoding again does not bring back
    // stray values there.
    std::vector<BYTE> bytes(contract::kBlockSize, 0);
    memcpy(&bytes[contract::kMessageOffset], message, contract::kMessageCapacity);
    bytes[contract::kMessageLengthOffset] = messageLength;
    WriteWord(bytes, contract::kCommandOffset, command);
    bytes[contract::kSelector1Offset] = selector1;
    bytes[contract::kSelector2Offset] = selector2;
    WriteWord(bytes, contract::kValueOffset, static_cast<ULONG>(value));
    return bytes;
}

}  // namespace sim
