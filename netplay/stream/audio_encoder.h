// Compressed sound for clients that can decode it: Opus, 48 kHz stereo, in frames of 10 ms.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace netplay {

constexpr uint32_t kSoundRate = 48000;
constexpr uint32_t kSoundChannels = 2;
// Stereo frames in one coded frame: 10 ms, the shortest that keeps the bit rate's quality.
constexpr uint32_t kCodedFrameFrames = kSoundRate / 100;
constexpr uint32_t kSoundBitRate = 96000;

// Used by one thread at a time.
class AudioEncoder {
 public:
  virtual ~AudioEncoder() = default;
  // Codes exactly kCodedFrameFrames interleaved stereo frames; out gets the packet.
  virtual bool Encode(const int16_t* samples, std::vector<uint8_t>* out) = 0;
  // Forgets the sound coded so far, as a new encoder would.
  virtual void Reset() = 0;
  // How many frames later a sound comes out of the decoder than it went in.
  virtual uint32_t DelayFrames() const = 0;
};

// Low-delay mode at kSoundBitRate, without forward error correction (TCP loses nothing; what the
// host drops as too late the client conceals). Null with *error set when the codec refuses.
std::unique_ptr<AudioEncoder> CreateAudioEncoder(std::string* error);

}  // namespace netplay
