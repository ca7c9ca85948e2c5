// The host's side of compressed sound: the producer's sound, in chunks of any length, becomes
// OpusChunk payloads of whole 10 ms frames, coded once for every client that takes them. What
// is left of a frame waits for the next chunk.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "netplay/stream/audio_encoder.h"

namespace netplay {

// Used by one thread at a time.
class SoundPacker {
 public:
  explicit SoundPacker(std::unique_ptr<AudioEncoder> encoder) : encoder_(std::move(encoder)) {}

  // Interleaved stereo frames in; out gets the payloads the whole frames made (often one, none
  // while a frame is still short).
  void Add(const int16_t* samples, uint32_t frames, std::vector<std::vector<uint8_t>>* out);
  // Nobody takes the sound now: forgets the waiting part of a frame and what the encoder
  // holds of the sound before, so that the next listener's first frame carries none of it.
  void Clear();

 private:
  std::unique_ptr<AudioEncoder> encoder_;
  std::vector<int16_t> waiting_;
  bool cleared_ = true;
  uint32_t next_sequence_ = 0;
};

}  // namespace netplay
