/*
 * Keeps a running due time for the next frame, advanced by 16666666 ns per frame and reset to the
 * present when a frame is late.
 */
#include <cstdint>

#include "launcher/shell/shell_parts.h"
#include "platform/clock.h"

namespace launcher {

constexpr int64_t kFrameNanos = 1000000000 / 60;

FramePace::FramePace() : next_(platform::MonotonicNanos()) {}

void FramePace::Restart() { next_ = platform::MonotonicNanos(); }

int FramePace::MillisToNextFrame() {
  next_ += kFrameNanos;
  const int64_t now = platform::MonotonicNanos();
  // After a 4 ms frame about 12.67 ms remain and 12 is returned; next_ keeps the exact time, so
  // the rounding does not add up.
  if (next_ > now) return static_cast<int>((next_ - now) / 1000000);
  next_ = now;  // late: no catching up
  return 0;
}

}  // namespace launcher
