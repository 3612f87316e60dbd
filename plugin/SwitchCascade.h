// Where an LNB index leads through the switches in the cable: a committed
// switch alone, as ever, or a DiSEqC 1.1 uncommitted switch with or without
// a committed one. The uncommitted switch takes the index's high part, the
// committed switch its port.
#pragma once

#include <windows.h>

#include "DiseqcSettings.h"

namespace sattuner {

// The switches an index selects through.
struct SwitchRoute {
    bool named = false;  // the index lies within the inputs the switches offer
    ULONG input = 0;     // the uncommitted switch's input, 0 to 15
    ULONG port = 0;      // the committed switch's port, 0 to 3
};

// A committed-switch selection that goes through an uncommitted switch too.
bool SelectsThroughUncommitted(LONG switchType, const SwitchLayout& layout);

// With a committed switch, index N selects input N / 4 and port N % 4 (N
// from 0 to 63); without one, input N (0 to 15).
SwitchRoute RouteOf(ULONG lnbIndex, const SwitchLayout& layout);

// The uncommitted-switch byte: high nibble set, the input in the low one.
// An index that names no input selects nothing: the plain 0xF0.
BYTE UncommittedSwitchByte(const SwitchRoute& route);

// Whether an index leads to the same LNB under both layouts.
bool SameCabling(const SwitchLayout& one, const SwitchLayout& other);

}  // namespace sattuner
