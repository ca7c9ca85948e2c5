// What netcheck's probe host puts in its stream so that a probe joiner can measure it: each
// picture carries the moment it was submitted in big black and white blocks (they survive
// H.264 and scaling), and each sound chunk carries which seats hold A and its own number.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "netplay/stream/frame.h"

namespace netcheck {

// The stamp's unit and width: 100 us steps, 24 bits (wraps after 27 minutes).
constexpr int64_t kStampUnitNs = 100000;
constexpr uint32_t kStampMask = 0xFFFFFF;
uint32_t StampOf(int64_t monotonic_ns);
// How long ago a stamp was made, in ns, given the reader's clock (the same monotonic clock).
int64_t StampAge(uint32_t stamp, int64_t now_ns);

// A moving picture of any even size with the submit time stamped across its top.
class StampedCanvas {
 public:
  StampedCanvas(uint32_t width, uint32_t height);
  // Moves the square one step and stamps the time; returns the BGRA pixels.
  const uint8_t* Step(int64_t now_ns);

 private:
  void Fill(uint32_t left, uint32_t top, uint32_t w, uint32_t h, const uint8_t* colour);

  uint32_t width_, height_, block_, square_;
  std::vector<uint8_t> base_, pixels_;
  uint32_t square_x_ = 0, square_y_ = 0;
};

// The stamp of a decoded picture; empty when the picture is too small to hold one.
std::optional<uint32_t> ReadStamp(const netplay::Frame& frame);

// Sound: left samples say which seats hold A (bit 1 << seat), right samples the chunk number.
void FillCodedSound(uint8_t seats_holding_a, uint16_t chunk, std::vector<int16_t>* samples);
struct SoundCode {
  uint8_t seats_holding_a = 0;
  uint16_t chunk = 0;
};
SoundCode ReadSoundCode(const int16_t* samples, uint32_t frame_count);

}  // namespace netcheck
