// One controller's state as it travels in an Input message: the 12-byte gamepad record.
#pragma once

#include <cstddef>
#include <cstdint>

namespace netplay {

struct PadState {
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0;
  int16_t thumb_ly = 0;
  int16_t thumb_rx = 0;
  int16_t thumb_ry = 0;

  bool operator==(const PadState&) const = default;
};

// Button bits, the same values as the Windows gamepad interface.
enum PadButton : uint16_t {
  kPadUp = 0x0001,
  kPadDown = 0x0002,
  kPadLeft = 0x0004,
  kPadRight = 0x0008,
  kPadStart = 0x0010,
  kPadBack = 0x0020,
  kPadLeftThumb = 0x0040,
  kPadRightThumb = 0x0080,
  kPadLeftShoulder = 0x0100,
  kPadRightShoulder = 0x0200,
  kPadA = 0x1000,
  kPadB = 0x2000,
  kPadX = 0x4000,
  kPadY = 0x8000,
};

constexpr size_t kPadStateSize = 12;

void EncodePadState(const PadState& pad, uint8_t out[kPadStateSize]);
PadState DecodePadState(const uint8_t in[kPadStateSize]);

}  // namespace netplay
