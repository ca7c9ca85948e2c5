// The client's side of compressed sound: OpusChunk payloads become PCM. Packets the host
// dropped (its queue holds sound for a while only) leave a gap in the sequence numbers; the
// decoder makes up sound for them, fading, so the stream goes on without a click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "netplay/stream/audio_decoder.h"

namespace netplay {

// Beyond this many missing packets only this many are made up: a long gap is silence anyway,
// and made-up sound would only add delay.
constexpr uint32_t kMostConcealedPackets = 10;

// Used by one thread at a time.
class SoundUnpacker {
 public:
  explicit SoundUnpacker(std::unique_ptr<AudioDecoder> decoder) : decoder_(std::move(decoder)) {}

  // Replaces *pcm with the chunk's interleaved stereo frames, made-up sound for a gap before it
  // first. False for a payload that is not an OpusChunk (pcm is then empty).
  bool Unpack(const uint8_t* data, size_t size, std::vector<int16_t>* pcm);
  // The next chunk starts a new sequence (the host switched formats).
  void Restart() { expected_.reset(); }

 private:
  std::unique_ptr<AudioDecoder> decoder_;
  std::optional<uint32_t> expected_;
  uint32_t last_packet_frames_ = 0;
};

}  // namespace netplay
