#include "platform/timer_resolution.h"

#include <windows.h>
// after windows.h
#include <timeapi.h>

namespace platform {

// A refused request leaves the default tick; ending one that was refused is harmless.
FineTimerResolution::FineTimerResolution() { timeBeginPeriod(1); }
FineTimerResolution::~FineTimerResolution() { timeEndPeriod(1); }

}  // namespace platform
