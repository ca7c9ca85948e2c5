// A 1 ms timer for as long as the object lives, so that short waits and sleeps last what they
// say: Windows otherwise wakes waiting threads on its 15.6 ms tick. Elsewhere it does nothing.
#pragma once

namespace platform {

class FineTimerResolution {
 public:
  FineTimerResolution();
  ~FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;
};

}  // namespace platform
