// Expected request blocks as plain 188-byte images, written by offset so a
// test states the wire format itself rather than the plug-in's struct, and
// a comparison that says which bytes differ and what each block means.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// 188 zero bytes with the given runs written at their offsets, e.g.
// BlockImage({{contract::kCommandOffset, {3}}, {contract::kMessageOffset, {0xE0, 0x31, 0x60}}}).
std::vector<BYTE> BlockImage(std::initializer_list<std::pair<size_t, std::vector<BYTE>>> runs);

// The images of the three requests, each field at the driver's offset
// (HostContract.h): command 0 with a little-endian value, command 2 with two
// selector bytes, command 3 with a message and its length.
std::vector<BYTE> ValueImage(LONG value);
std::vector<BYTE> SwitchImage(BYTE selector1, BYTE selector2);
std::vector<BYTE> DiseqcImage(const std::vector<BYTE>& message);

// "" when both are the same; otherwise the differing offsets with both
// values and both blocks decoded.
std::string CompareBlocks(const std::vector<BYTE>& expected, const std::vector<BYTE>& actual);

}  // namespace sim
