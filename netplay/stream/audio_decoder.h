// Decoding of the sound that AudioEncoder codes, and making up sound for a lost frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netplay {

// The longest packet the codec knows: 120 ms.
constexpr uint32_t kMostPacketFrames = 5760;

// Used by one thread at a time.
class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;
  // Appends the packet's interleaved stereo frames to out; false (out untouched) for a packet
  // that does not decode.
  virtual bool Decode(const uint8_t* data, size_t size, std::vector<int16_t>* out) = 0;
  // Appends frames (at most kMostPacketFrames) of sound that continues what came before, for a
  // packet that never arrived.
  virtual bool Conceal(uint32_t frames, std::vector<int16_t>* out) = 0;
};

// Null with *error set when the codec cannot start.
std::unique_ptr<AudioDecoder> CreateAudioDecoder(std::string* error);

}  // namespace netplay
