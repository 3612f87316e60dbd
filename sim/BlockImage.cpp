/*
 * Builds the blocks a test expects and spells out how a sent block departs from them. ValueImage,
 * SwitchImage and DiseqcImage choose offsets and bytes, and BlockImage lays them over zeros. A
 * byte that no run covers is therefore expected to be zero, so CompareBlocks reports stray data in
 * unused fields as well as wrong values.
 */
#include "BlockImage.h"

#include <cstdio>

#include "DiseqcDecoder.h"
#include "HostContract.h"

namespace sim {

std::vector<BYTE> BlockImage(std::initializer_list<std::pair<size_t, std::vector<BYTE>>> runs) {
    std::vector<BYTE> image(contract::kBlockSize, 0);
    for (const auto& run : runs) {
        // A run that would cross the end of the block is cut there: two bytes at the last offset
        // leave just the first. Where runs overlap, the later one wins.
        for (size_t i = 0; i < run.second.size() && run.first + i < contract::kBlockSize; ++i) {
            image[run.first + i] = run.second[i];
        }
    }
    return image;
}

std::vector<BYTE> ValueImage(LONG value) {
    // Shifting the unsigned form gives defined bytes for negative values too: -2 goes out as FE FF
    // FF FF.
    const auto bits = static_cast<ULONG>(value);
    return BlockImage({{contract::kCommandOffset, {static_cast<BYTE>(contract::kCommandValue)}},
                       {contract::kValueOffset,
                        {static_cast<BYTE>(bits), static_cast<BYTE>(bits >> 8),
                         static_cast<BYTE>(bits >> 16), static_cast<BYTE>(bits >> 24)}}});
}

std::vector<BYTE> SwitchImage(BYTE selector1, BYTE selector2) {
    return BlockImage({{contract::kCommandOffset, {static_cast<BYTE>(contract::kCommandSwitch)}},
                       {contract::kSelector1Offset, {selector1}},
                       {contract::kSelector2Offset, {selector2}}});
}

std::vector<BYTE> DiseqcImage(const std::vector<BYTE>& message) {
    return BlockImage({{contract::kMessageOffset, message},
                       {contract::kMessageLengthOffset, {static_cast<BYTE>(message.size())}},
                       {contract::kCommandOffset, {static_cast<BYTE>(contract::kCommandDiseqc)}}});
}

std::string CompareBlocks(const std::vector<BYTE>& expected, const std::vector<BYTE>& actual) {
    std::string differences;
    // Going to the longer length makes a size difference visible: an offset that one side lacks
    // shows as "--".
    const size_t longest = expected.size() > actual.size() ? expected.size() : actual.size();
    for (size_t i = 0; i < longest; ++i) {
        const bool inExpected = i < expected.size();
        const bool inActual = i < actual.size();
        if (inExpected && inActual && expected[i] == actual[i]) continue;
        char line[64];
        snprintf(line, sizeof line, "\n  offset %3u: expected %s, sent %s",
                 static_cast<unsigned>(i), inExpected ? HexBytes(&expected[i], 1).c_str() : "--",
                 inActual ? HexBytes(&actual[i], 1).c_str() : "--");
        differences += line;
    }
    if (differences.empty()) return "";
    return "blocks differ:" + differences + "\n  expected: " + DescribeBlockBytes(expected) +
           "\n  sent:     " + DescribeBlockBytes(actual);
}

}  // namespace sim
