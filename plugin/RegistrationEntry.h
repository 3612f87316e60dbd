// The plug-in's entry in the host's plug-in list, "Plugins\\plugins.ini" in
// the data folder: a section of the tuner filter's name whose Driver is the
// DLL's file name and whose NetworkType is the card's.
#pragma once

#include "SatTunerPlugin.h"

namespace sattuner {

inline constexpr char kRegistrationFile[] = "Plugins\\plugins.ini";
inline constexpr char kRegistrationSection[] = SATTUNER_FILTER_NAME_A;
inline constexpr char kRegistrationNetworkType[] = "DVB_Satellite";

}  // namespace sattuner
