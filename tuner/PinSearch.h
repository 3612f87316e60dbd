// Finding a filter's pin by direction and position.
#pragma once

#include <windows.h>
#include <strmif.h>

namespace sattuner {

// The index-th pin (from 0) of the given direction, in the filter's own
// enumeration order; on success *pin holds a reference the caller owns.
HRESULT FindPinOfDirection(IBaseFilter* filter, PIN_DIRECTION direction, LONG index, IPin** pin);
HRESULT FindInputPin(IBaseFilter* filter, LONG index, IPin** pin);

}  // namespace sattuner
