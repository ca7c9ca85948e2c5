// When chunks of sound arrive, against the sound's own clock of 48,000 frames a second: how
// unevenly they come (the jitter a buffer must cover) and how much later than the best seen the
// latest came (sound, and the pictures sent beside it, waiting in queues on the way).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>

namespace remote {

// How far back arrivals count for the jitter.
constexpr int64_t kJitterWindowNs = 3000000000;
// A pause this long between chunks starts the sound's clock again: a host that stopped sending
// sound for a while (a game loading) sends what follows on time, not late by the pause.
constexpr int64_t kSoundRestartNs = 1000000000;

class SoundArrival {
 public:
  void Add(int64_t now_ns, uint32_t frames);
  // The spread of lateness over the last kJitterWindowNs.
  int64_t SpreadNs() const;
  // How much later than the best the latest chunk came. The best slowly gives way (1 ms a
  // second), so that the clocks of two machines drifting apart, or sound the host dropped, do
  // not count as delay for ever. After a pause of kSoundRestartNs the delay starts from 0.
  int64_t DelayNs() const { return latest_ - best_; }

 private:
  int64_t first_arrival_ = 0;
  uint64_t frames_ = 0;
  int64_t last_now_ = 0;
  int64_t latest_ = 0;  // lateness: arrival time minus when the chunk's frames were due
  int64_t best_ = 0;
  std::deque<std::pair<int64_t, int64_t>> window_;  // arrival time, lateness
};

}  // namespace remote
