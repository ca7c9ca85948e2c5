// Monotonic time, unaffected by changes of the wall clock.
#pragma once

#include <cstdint>

namespace platform {

int64_t MonotonicNanos();
inline int64_t MonotonicMillis() { return MonotonicNanos() / 1000000; }

}  // namespace platform
