// The switches in the cable as [Switch] gives them, and what each LNB index
// of a channel selects through them.
#pragma once

#include <string>
#include <vector>

#include "DiseqcSettings.h"

namespace sattuner::tool {

std::vector<std::string> SwitchLines(const SwitchLayout& layout);

}  // namespace sattuner::tool
