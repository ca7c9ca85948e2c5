// When a visible window draws: right after input (and two frames more, for the user
// interface to settle), when the pages asked for a time, when another thread woke the loop, or
// when Launcher::Watch sees a change; otherwise the loop sleeps for events. Both window shells
// run their loops by it.
#pragma once

#include <cstdint>

namespace launcher {

class Launcher;

class DrawRhythm {
 public:
  // After each drawn frame: whether events were handled for it.
  void Drawn(bool had_input);
  // 0: draw now; otherwise how long the loop may wait for an event before asking again.
  int WaitMillis(Launcher& app);

 private:
  int Due();
  int settle_ = 2;  // frames still to draw whatever happens
  int64_t next_watch_ = 0;
};

}  // namespace launcher
