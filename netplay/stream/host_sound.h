// The stream host's sound: PCM for the clients that never asked for more (a client of the
// written protocol among them), and Opus, coded once on the producer's thread, for those that
// chose it. A frame costs well under a millisecond, so the producer never waits long, and the
// sound leaves without a hop to another thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "netplay/stream/host_seats.h"
#include "netplay/stream/sound_packer.h"

namespace netplay {

class HostSound {
 public:
  // Without an encoder (the codec refused) every client gets PCM.
  HostSound();

  bool CanSendOpus() const { return packer_.has_value(); }
  // The producer's thread: interleaved stereo frames to every seated client in its format.
  void Submit(const int16_t* samples, uint32_t frames, HostSeats* seats);

 private:
  std::optional<SoundPacker> packer_;
  std::vector<std::vector<uint8_t>> chunks_;
};

}  // namespace netplay
