#include "launcher/draw_rhythm.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "launcher/launcher.h"
#include "platform/clock.h"

namespace launcher {

void DrawRhythm::Drawn(bool had_input) {
  if (had_input) {
    settle_ = 2;
  } else if (settle_ > 0) {
    --settle_;
  }
}

int DrawRhythm::Due() {
  // One frame more after this one: what this frame asks of the toolkit (a scroll to the newest
  // chat line) shows in the next.
  settle_ = 2;
  return 0;
}

int DrawRhythm::WaitMillis(Launcher& app) {
  if (settle_ > 0) return 0;
  const int64_t now = platform::MonotonicMillis();
  if (now >= next_watch_) {
    next_watch_ = now + static_cast<int64_t>(app.WatchInterval() * 1000);
    if (app.Watch()) return Due();
  }
  const double asked = app.SecondsToNextFrame();
  if (asked <= 0) return Due();
  const int64_t until_asked = std::isinf(asked) ? INT64_MAX : static_cast<int64_t>(asked * 1000);
  return static_cast<int>(std::max<int64_t>(1, std::min(until_asked, next_watch_ - now)));
}

}  // namespace launcher
