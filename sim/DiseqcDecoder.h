// Readable text for what reached the simulated driver: DiSEqC frames split
// into framing byte, address, command and data, and whole request blocks.
// Used in test failure messages and by the host simulator's log.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "DriverBlock.h"

namespace sim {

// One DiSEqC frame in its parts, as the bus carries them.
struct DiseqcFrame {
    bool complete = false;  // framing, address and command are all there
    BYTE framing = 0;
    BYTE address = 0;
    BYTE command = 0;
    std::vector<BYTE> data;  // the bytes after the command
};

DiseqcFrame ParseDiseqc(const BYTE* bytes, size_t length);

// "E0 10 38 F4"; "" for no bytes.
std::string HexBytes(const BYTE* bytes, size_t length);
std::string HexBytes(const std::vector<BYTE>& bytes);

// One part each: "master command, no reply, first transmission",
// "any LNB, switcher or SMATV", "write committed switches: port 1 ...".
std::string DescribeFraming(BYTE framing);
std::string DescribeAddress(BYTE address);
std::string DescribeCommand(const DiseqcFrame& frame);

// A whole message, e.g. "E0 31 6B 05: master command, no reply, first
// transmission | polar/azimuth positioner | go to stored position 5".
std::string DescribeDiseqc(const BYTE* bytes, size_t length);
std::string DescribeDiseqc(const std::vector<BYTE>& bytes);

// A request block by its command: "value request 1", "switch request,
// selectors 00 02", "DiSEqC, 4 bytes: E0 10 38 F0: ...". Bytes that the
// command leaves zero but are not are named at the end.
std::string DescribeBlock(const DriverBlock& block);
// The same for bytes as the driver recorded them (any length).
std::string DescribeBlockBytes(const std::vector<BYTE>& bytes);

}  // namespace sim
