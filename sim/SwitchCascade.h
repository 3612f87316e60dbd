// The switches on the dish cable between the card and its LNBs: a DiSEqC
// 1.0 committed switch alone (LNBs on its ports 0 to 3, with polarisation
// and band inputs), or a DiSEqC 1.1 cascade: an uncommitted switch nearest
// the card, each of whose inputs (0 to 15) leads to a committed switch or
// straight to an LNB.
//
// A message goes down the cable through the inputs the switches select at
// that moment: a committed switch behind an uncommitted input hears only
// what comes while the uncommitted switch selects that input. A switch
// ignores the other kind's command and passes it on, and every switch keeps
// what it was last told for as long as no message reaches it.
#pragma once

#include <windows.h>

#include <map>
#include <string>

#include "SwitchMemory.h"

namespace sim {

// What an uncommitted input leads to.
enum class InputLead { Nothing, CommittedSwitch, Lnb };

// Where the card's input comes from now.
struct SwitchPath {
    bool cascade = false;                 // an uncommitted switch stands nearest the card
    int input = -1;                       // the uncommitted switch's input (-1: not yet set)
    InputLead lead = InputLead::Nothing;  // what that input leads to
    // The committed switch the card reaches (the one alone, or the one behind
    // the input), as its messages set it; -1 until a message set that part.
    int port = -1;        // 0 to 3: which LNB
    int horizontal = -1;  // 1 horizontal (or left-hand circular), 0 vertical
    int highBand = -1;    // 1 the LNB's high band, 0 its low band
};

// What the switches made of one write command.
struct SwitchAnswer {
    bool understood = false;  // a command with its data byte
    bool missed = false;      // a cheap switch let it pass
    bool unheard = false;     // no switch of its kind stands where the cable leads
    std::string effect;       // in words
};

class SwitchCascade {
public:
    // An uncommitted switch nearest the card (fitted with the first lead),
    // whose input leads to lead.
    void SetLead(int input, InputLead lead);
    bool HasUncommitted() const { return !leads_.empty(); }
    InputLead LeadOf(int input) const;
    // Some input leads to a committed switch.
    bool AnyCommittedBehind() const;

    // Every switch on the cable a cheap one: see SwitchMemory.
    void SetMissesFirst(bool missesFirst) { missesFirst_ = missesFirst; }
    bool MissesFirst() const { return missesFirst_; }

    // A write command as it leaves the card: committed (0x38) or
    // uncommitted (0x39), with the bytes after the command.
    SwitchAnswer Write(BYTE command, const BYTE* data, size_t length);

    SwitchPath Path() const;
    // The committed switch the card reaches: its bits as messages set them
    // (-1: none reached, or none set yet).
    int CommittedBits() const;

private:
    SwitchAnswer WriteCommitted(BYTE data);
    SwitchAnswer WriteUncommitted(BYTE data);
    // The committed switch the card reaches now; null when none.
    const SwitchMemory* Reached() const;
    // "port 1, horizontal, high band", "port not yet set, ..."
    static std::string CommittedInput(const SwitchMemory& memory);
    // "input 2, whose committed switch stands at port 1, ...", "input 3, which
    // leads straight to an LNB"
    std::string UncommittedInput() const;

    bool missesFirst_ = false;
    SwitchMemory alone_;  // the committed switch when no uncommitted one is fitted
    SwitchMemory uncommitted_;
    std::map<int, InputLead> leads_;
    std::map<int, SwitchMemory> behind_;  // the committed switch behind each input
};

}  // namespace sim
