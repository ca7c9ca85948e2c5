// Wakes the window shell's main loop from any thread, so that a result that arrived while the
// window slept is drawn at once. The shell installs its way of waking (posting an event to its
// own loop) before any work starts; without one, waking does nothing.
#pragma once

#include <atomic>

namespace launcher {

using WakeFunction = void (*)();

inline std::atomic<WakeFunction>& WakeUpFunction() {
  static std::atomic<WakeFunction> function{nullptr};
  return function;
}

inline void SetWakeUp(WakeFunction function) { WakeUpFunction().store(function); }

inline void WakeUp() {
  if (WakeFunction function = WakeUpFunction().load()) function();
}

}  // namespace launcher
