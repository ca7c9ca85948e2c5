// Plays the host's sound. Optional: without a device the program runs silent.
#pragma once

#include <cstdint>
#include <memory>

#include "remote/audio_queue.h"

namespace remote {

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Any thread. Queues one chunk of 48 kHz stereo 16-bit frames in the jitter buffer; ignored
  // when silent.
  virtual void Queue(const int16_t* samples, uint32_t frames) = 0;
  virtual bool Playing() const = 0;
  virtual AudioQueueCounts Counts() const = 0;
};

// Never null: a silent player when no device opens.
std::unique_ptr<AudioOut> StartAudioOut();

}  // namespace remote
