// Received sound waiting for the audio device: a small jitter buffer. Playing starts (and starts
// again after the device ran dry) once a target amount is buffered; the target follows the
// jitter of the chunks' arrival, so an uneven link does not make gaps. Sound that piles up far
// beyond the target is too late to play and is dropped, oldest first, so the delay stays small.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "remote/sound_arrival.h"

namespace remote {

// Sound is 48,000 Hz interleaved stereo signed 16-bit, 4 bytes a frame.
constexpr int kAudioRate = 48000;
constexpr size_t kAudioFrameBytes = 4;

// The target stays within these bounds (in frames): 20 ms to 150 ms.
constexpr uint32_t kMinTargetFrames = kAudioRate / 50;
constexpr uint32_t kMaxTargetFrames = kAudioRate * 3 / 20;

struct AudioQueueCounts {
  uint32_t queued_frames = 0;
  uint32_t target_frames = 0;
  uint64_t gaps = 0;            // times the device ran dry while playing
  uint64_t dropped_frames = 0;  // too late to play
};

class AudioQueue {
 public:
  // now: the monotonic clock in nanoseconds (a fake one in tests).
  explicit AudioQueue(std::function<int64_t()> now);
  AudioQueue();

  // Copies the chunk, as it arrives.
  void Push(const int16_t* samples, uint32_t frames);
  // Fills size bytes for the device: the oldest sound once enough is buffered, else silence.
  void Pull(uint8_t* out, size_t size);
  AudioQueueCounts Counts() const;

 private:
  void Measure(uint32_t frames);  // under the lock
  void DropOldest(uint32_t frames);

  std::function<int64_t()> now_;
  mutable std::mutex lock_;
  std::deque<std::vector<uint8_t>> chunks_;
  size_t front_taken_ = 0;  // bytes of the front chunk already played
  uint32_t queued_frames_ = 0;
  bool playing_ = false;
  SoundArrival arrival_;
  uint32_t largest_chunk_ = 0;
  uint32_t target_frames_ = kMinTargetFrames;
  uint64_t gaps_ = 0;
  uint64_t dropped_frames_ = 0;
};

}  // namespace remote
