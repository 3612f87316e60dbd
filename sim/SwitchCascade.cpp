/*
 * Applies DiSEqC write commands to the simulated switches on the cable and puts the outcome into
 * words. Write sorts a command by kind: an uncommitted message moves uncommitted_, while a
 * committed one goes to alone_ or, in a cascade, to the entry of behind_ that uncommitted_ selects
 * at that moment. Message order therefore matters, since the same committed byte lands on a
 * different switch after an input change. Path and CommittedBits find the committed switch through
 * Reached and change nothing.
 */
#include "SwitchCascade.h"

#include "TextFormat.h"

namespace sim {

namespace {

constexpr BYTE kWriteCommitted = 0x38;
constexpr BYTE kWriteUncommitted = 0x39;
constexpr int kInputBits = 0x0F;  // switches 1 to 4 of the uncommitted switch
constexpr int kPortBits = 0x0C;   // position and option of a committed switch

// A committed switch no message has reached yet.
const SwitchMemory kUntold;

// Called after a SwitchMemory::Write that returned false, which leaves bits and known bits as they
// were, so stays describes the input still in force.
std::string Missed(const char* which, const SwitchMemory& memory, const std::string& stays) {
    return std::string("missed: ") + which +
           " changes its input only on a second message in a row; " +
           (memory.Known() == 0 ? std::string("it has no input set yet") : "it stays at " + stays);
}

}  // namespace

// Any entry, even one of Nothing, makes HasUncommitted true and so turns the lone switch into a
// cascade. A second call for an input replaces its lead.
void SwitchCascade::SetLead(int input, InputLead lead) { leads_[input] = lead; }

InputLead SwitchCascade::LeadOf(int input) const {
    const auto lead = leads_.find(input);
    return lead == leads_.end() ? InputLead::Nothing : lead->second;
}

bool SwitchCascade::AnyCommittedBehind() const {
    for (const auto& lead : leads_) {
        if (lead.second == InputLead::CommittedSwitch) return true;
    }
    return false;
}

SwitchAnswer SwitchCascade::Write(BYTE command, const BYTE* data, size_t length) {
    SwitchAnswer answer;
    const bool committed = command == kWriteCommitted;
    if (!committed && command != kWriteUncommitted) {
        answer.effect = Format("command %02X is no switch write; ignored", command);
        return answer;
    }
    // Comes before the length check, so with no uncommitted switch fitted even a 0x39 without its
    // data byte counts as understood.
    if (!committed && !HasUncommitted()) {
        answer.understood = true;
        answer.effect = "uncommitted switches: none fitted; ignored";
        return answer;
    }
    // The data pointer is read only past this check, so it may be null when length is 0.
    if (length < 1) {
        answer.effect = std::string(committed ? "committed" : "uncommitted") +
                        " switch command without its data byte; ignored";
        return answer;
    }
    return committed ? WriteCommitted(data[0]) : WriteUncommitted(data[0]);
}

SwitchAnswer SwitchCascade::WriteCommitted(BYTE data) {
    SwitchAnswer answer;
    answer.understood = true;
    if (!HasUncommitted()) {
        if (!alone_.Write(data, missesFirst_)) {
            answer.missed = true;
            answer.effect = Missed("this switch", alone_, CommittedInput(alone_));
            return answer;
        }
        // Value needs both port bits known: after 0x31 alone, which sets just polarisation and
        // band, the port is still -1 and the text avoids "selects".
        answer.effect =
            (alone_.Value(kPortBits) < 0 ? "switch " : "switch selects ") + CommittedInput(alone_);
        return answer;
    }
    // It passes the uncommitted switch to whatever its input leads to.
    const int input = uncommitted_.Value(kInputBits);
    const InputLead lead = LeadOf(input);
    if (input < 0 || lead != InputLead::CommittedSwitch) {
        answer.unheard = true;
        answer.effect = "no committed switch hears it: " +
                        (input < 0 ? std::string("the uncommitted switch has no input set yet")
                         : lead == InputLead::Lnb
                             ? Format("uncommitted input %d leads straight to an LNB", input)
                             : Format("uncommitted input %d leads to nothing", input));
        return answer;
    }
    // The first message to get through to this input creates its memory here, with nothing known,
    // even if the switch then misses that message.
    SwitchMemory& memory = behind_[input];
    const std::string which = Format("committed switch behind input %d", input);
    if (!memory.Write(data, missesFirst_)) {
        answer.missed = true;
        answer.effect = Missed(("the " + which).c_str(), memory, CommittedInput(memory));
        return answer;
    }
    answer.effect =
        which + (memory.Value(kPortBits) < 0 ? ": " : " selects ") + CommittedInput(memory);
    return answer;
}

SwitchAnswer SwitchCascade::WriteUncommitted(BYTE data) {
    SwitchAnswer answer;
    answer.understood = true;
    // A missed change keeps the old input, so a committed message that follows still goes to
    // whatever that old input leads to.
    if (!uncommitted_.Write(data, missesFirst_)) {
        answer.missed = true;
        answer.effect = Missed("the uncommitted switch", uncommitted_, UncommittedInput());
        return answer;
    }
    answer.effect = uncommitted_.Value(kInputBits) < 0
                        ? "uncommitted switch: " + UncommittedInput()
                        : "uncommitted switch selects " + UncommittedInput();
    return answer;
}

const SwitchMemory* SwitchCascade::Reached() const {
    if (!HasUncommitted()) return &alone_;
    const int input = uncommitted_.Value(kInputBits);
    if (input < 0 || LeadOf(input) != InputLead::CommittedSwitch) return nullptr;
    const auto memory = behind_.find(input);
    // A switch without an entry still counts as reached: kUntold reads as -1 for each part, and
    // find adds nothing to the map.
    return memory == behind_.end() ? &kUntold : &memory->second;
}

SwitchPath SwitchCascade::Path() const {
    SwitchPath path;
    path.cascade = HasUncommitted();
    if (path.cascade) {
        path.input = uncommitted_.Value(kInputBits);
        path.lead = LeadOf(path.input);
    }
    if (const SwitchMemory* memory = Reached()) {
        path.port = memory->Value(kPortBits);
        path.horizontal = memory->Value(0x02);
        path.highBand = memory->Value(0x01);
    }
    return path;
}

int SwitchCascade::CommittedBits() const {
    const SwitchMemory* memory = Reached();
    // Bits not yet set read as 0 here: 0x31 alone gives 1, although the port is still unknown.
    return memory && memory->Known() ? memory->Bits() : -1;
}

// A multiswitch: bits 2-3 pick the LNB, bit 1 its polarisation input, bit 0
// its band input.
std::string SwitchCascade::CommittedInput(const SwitchMemory& memory) {
    // After 0xFB the bits are 0x0B: masked with 0x0C that leaves 8, shifted down by 2 to port 2,
    // with horizontal and high band both 1.
    const int port = memory.Value(kPortBits);
    const int horizontal = memory.Value(0x02);
    const int highBand = memory.Value(0x01);
    std::string text = port < 0 ? "port not yet set" : Format("port %d", port);
    text += horizontal < 0 ? ", polarisation not yet set"
                           : (horizontal ? ", horizontal" : ", vertical");
    text += highBand < 0 ? ", band not yet set" : (highBand ? ", high band" : ", low band");
    return text;
}

std::string SwitchCascade::UncommittedInput() const {
    const int input = uncommitted_.Value(kInputBits);
    if (input < 0) return "input not yet set";
    switch (LeadOf(input)) {
        case InputLead::Lnb:
            return Format("input %d, which leads straight to an LNB", input);
        case InputLead::Nothing:
            return Format("input %d, which leads to nothing", input);
        case InputLead::CommittedSwitch:
            break;
    }
    const auto memory = behind_.find(input);
    // An entry can exist with nothing known, when a cheap switch has missed every message so far.
    if (memory == behind_.end() || memory->second.Known() == 0) {
        return Format("input %d, whose committed switch has had no message yet", input);
    }
    return Format("input %d, whose committed switch stands at ", input) +
           CommittedInput(memory->second);
}

}  // namespace sim
