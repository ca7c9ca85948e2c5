// Chunks of received sound waiting for the audio device, with a small bound instead of any
// clock synchronisation: when chunks come faster than they play, the newest are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace remote {

// Sound is 48,000 Hz interleaved stereo signed 16-bit, 4 bytes a frame.
constexpr int kAudioRate = 48000;
constexpr size_t kAudioFrameBytes = 4;
// At most this many chunks wait (about 150 ms of the test host's 800-frame chunks).
constexpr int kMaxQueuedChunks = 9;

class AudioQueue {
 public:
  // Copies the chunk; false when it was dropped because the queue is full.
  bool Push(const int16_t* samples, uint32_t frames);
  // Fills size bytes for the device from the oldest chunks, silence where none are left. A
  // chunk counts as queued until its last byte is taken.
  void Pull(uint8_t* out, size_t size);
  int Queued() const;

 private:
  mutable std::mutex lock_;
  std::deque<std::vector<uint8_t>> chunks_;
  size_t front_taken_ = 0;  // bytes of the front chunk already played
};

}  // namespace remote
