// The statistics overlay of join mode: what players look at to see why a game stutters. It
// turns counts taken at moments into lines of figures; other code may add status lines of its
// own (a missing decoder, say), shown above the figures.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "netplay/stream/client.h"
#include "remote/audio_queue.h"
#include "remote/display_buffer.h"

namespace remote {

// Everything the overlay reads, taken at one moment.
struct StatsSample {
  int64_t now_ns = 0;
  netplay::ClientStats client;
  DisplayCounts display;
  AudioQueueCounts sound;
  bool sound_playing = false;
  int64_t sound_delay_ns = 0;  // how much later than the best the sound now comes
};

class StatsOverlay {
 public:
  explicit StatsOverlay(bool shown) : shown_(shown) {}

  void Toggle() { shown_ = !shown_; }
  bool shown() const { return shown_; }
  // Any thread. The line stays at the top of the overlay for the rest of the run.
  void AddStatusLine(const std::string& line);
  // The lines to show now, rates taken over the time since the previous sample; empty while
  // hidden. Call it on one thread.
  std::vector<std::string> Lines(const StatsSample& sample);

 private:
  bool shown_;
  std::mutex status_lock_;
  std::vector<std::string> status_;
  std::optional<StatsSample> previous_;
};

}  // namespace remote
