// The stream host: seats up to three remote players and streams pictures, sound and the roster
// to them, collecting each seat's controller state for the producer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netplay/stream/pad_state.h"
#include "netplay/stream/roster.h"

namespace netplay {

class Host {
 public:
  // Answers a launcher's information query on the game's port; empty sends nothing.
  using InfoHandler = std::function<std::vector<uint8_t>()>;

  // Listens on port (IPv6 and IPv4). Null with *error set on failure.
  static std::unique_ptr<Host> Start(uint16_t port, const std::string& name, std::string* error);

  // Stops every thread and closes every connection before returning.
  virtual ~Host() = default;
  // False for seats other than 1 to 3 or an empty seat; *pad is then left alone.
  virtual bool GetInput(int seat, PadState* pad) = 0;
  // Offers one BGRA picture; never waits for the encoder, may drop the picture.
  virtual void SubmitVideo(const uint8_t* pixels, uint32_t width, uint32_t height,
                           size_t stride) = 0;
  // Interleaved stereo signed 16-bit samples at 48 kHz, frame_count pairs.
  virtual void SubmitAudio(const int16_t* samples, uint32_t frame_count) = 0;
  virtual Roster GetRoster() = 0;
  virtual int32_t ClientCount() = 0;
  virtual void SetInfoHandler(InfoHandler handler) = 0;
};

}  // namespace netplay
