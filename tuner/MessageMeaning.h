// What a request block, and the DiSEqC message it carries, mean: the driver's
// command, and the message's command and data in the DiSEqC standard's
// terms, as the support trace writes them.
#pragma once

#include <windows.h>

#include <cstddef>

#include "SatTunerPlugin.h"
#include "SupportTrace.h"

namespace sattuner {

// "committed switch, port 1, horizontal, low band", "go to angle 5.5 W",
// with ", repeated transmission" for framing 0xE1.
void DescribeMessage(const BYTE* bytes, size_t length, TraceText& out);

// By the block's command: "E0 10 38 F6: " and the message's meaning,
// "value request 1", "selector bytes 01 02".
void DescribeBlock(const TunerExtBlock& block, TraceText& out);

}  // namespace sattuner
