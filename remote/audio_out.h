// Plays the host's sound. Optional: without a device the program runs silent.
#pragma once

#include <cstdint>
#include <memory>

namespace remote {

class AudioOut {
 public:
  virtual ~AudioOut() = default;
  // Any thread. Queues one chunk of 48 kHz stereo 16-bit frames; ignored when silent or when
  // the queue already holds its bound of chunks.
  virtual void Queue(const int16_t* samples, uint32_t frames) = 0;
  virtual bool Playing() const = 0;
};

// Never null: a silent player when no device opens.
std::unique_ptr<AudioOut> StartAudioOut();

}  // namespace remote
