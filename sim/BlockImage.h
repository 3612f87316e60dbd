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

constexpr size_t kBlockSize = 188;

// 188 zero bytes with the given runs written at their offsets, e.g.
// BlockImage({{172, {3, 0, 0, 0}}, {151, {4}}, {0, {0xE0, 0x10, 0x38, 0xF0}}}).
std::vector<BYTE> BlockImage(std::initializer_list<std::pair<size_t, std::vector<BYTE>>> runs);

// The images of the three requests: command 0 with a value (little-endian at
// 184), command 2 with two selector bytes (176, 177), command 3 with a
// message (from 0, its length at 151).
std::vector<BYTE> ValueImage(LONG value);
std::vector<BYTE> SwitchImage(BYTE selector1, BYTE selector2);
std::vector<BYTE> DiseqcImage(const std::vector<BYTE>& message);

// "" when both are the same; otherwise the differing offsets with both
// values and both blocks decoded.
std::string CompareBlocks(const std::vector<BYTE>& expected, const std::vector<BYTE>& actual);

}  // namespace sim
