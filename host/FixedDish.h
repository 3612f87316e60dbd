// Whether a scenario has a motor to speak of: a line that turns the dish, sets
// up its positioner or names a motor position. Without one the dish is fixed,
// and what the card receives is the switch's input alone.
#pragma once

#include "Scenario.h"

namespace hostsim {

bool TurnsTheDish(const Scenario& scenario);

}  // namespace hostsim
