#include "platform/timer_resolution.h"

namespace platform {

// Linux timers already wake within microseconds.
FineTimerResolution::FineTimerResolution() = default;
FineTimerResolution::~FineTimerResolution() = default;

}  // namespace platform
