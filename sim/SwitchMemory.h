// What one DiSEqC switch remembers of the messages that reach it: four
// switch bits, each unknown until a message set it. A committed switch's
// bits are band, polarisation, position and option; an uncommitted
// switch's are its switches 1 to 4. A cheap switch changes its input only
// on a second message in a row that asks for the new one.
#pragma once

#include <windows.h>

namespace sim {

class SwitchMemory {
public:
    // The data byte of a write command (38 or 39): its high nibble says which
    // of the low four bits it sets. False when a cheap switch (missesFirst)
    // lets the message pass: a change it hears for the first time in a row.
    bool Write(BYTE data, bool missesFirst);

    int Bits() const { return bits_; }
    // Which bits a message has set.
    int Known() const { return known_; }
    // The bits of mask, shifted down to bit 0, once all of them are known; -1 before.
    int Value(int mask) const;

private:
    int bits_ = 0;
    int known_ = 0;
    int lastAsked_ = -1;  // the input the last message asked for (known << 4 | bits)
};

}  // namespace sim
