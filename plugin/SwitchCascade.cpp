/*
 * Splits an LNB index by division into an uncommitted input and a committed port, then packs the
 * input into the switch byte.
 */
#include "SwitchCascade.h"

#include "SatTunerPlugin.h"

namespace sattuner {

namespace {

constexpr ULONG kCommittedPorts = 4;
constexpr ULONG kUncommittedInputs = 16;

}  // namespace

bool SelectsThroughUncommitted(LONG switchType, const SwitchLayout& layout) {
    return layout.uncommitted && switchType == static_cast<LONG>(SWITCH_COMMITTED);
}

SwitchRoute RouteOf(ULONG lnbIndex, const SwitchLayout& layout) {
    SwitchRoute route;
    const ULONG ports = layout.committed ? kCommittedPorts : 1;
    // With both switches, 64 and up stays unnamed; index 13 gives input 3, port 1.
    if (lnbIndex >= kUncommittedInputs * ports) return route;
    route.named = true;
    route.input = lnbIndex / ports;
    route.port = lnbIndex % ports;
    return route;
}

BYTE UncommittedSwitchByte(const SwitchRoute& route) {
    // RouteOf keeps the input at 15 or less, so the high nibble stays intact: input 3 gives 0xF3.
    return static_cast<BYTE>(0xF0 | (route.named ? route.input : 0));
}

bool SameCabling(const SwitchLayout& one, const SwitchLayout& other) {
    if (one.uncommitted != other.uncommitted) return false;
    if (!one.uncommitted) return true;  // the committed switch alone, whatever the rest says
    if (one.committed != other.committed) return false;
    // The switches' order counts only when both are present.
    return !one.committed || one.uncommittedFirst == other.uncommittedFirst;
}

}  // namespace sattuner
