#include "netplay/stream/pad_state.h"

#include "netplay/wire/little_endian.h"

namespace netplay {

void EncodePadState(const PadState& pad, uint8_t out[kPadStateSize]) {
  WriteU16(out, pad.buttons);
  out[2] = pad.left_trigger;
  out[3] = pad.right_trigger;
  WriteU16(out + 4, static_cast<uint16_t>(pad.thumb_lx));
  WriteU16(out + 6, static_cast<uint16_t>(pad.thumb_ly));
  WriteU16(out + 8, static_cast<uint16_t>(pad.thumb_rx));
  WriteU16(out + 10, static_cast<uint16_t>(pad.thumb_ry));
}

PadState DecodePadState(const uint8_t in[kPadStateSize]) {
  PadState pad;
  pad.buttons = ReadU16(in);
  pad.left_trigger = in[2];
  pad.right_trigger = in[3];
  pad.thumb_lx = static_cast<int16_t>(ReadU16(in + 4));
  pad.thumb_ly = static_cast<int16_t>(ReadU16(in + 6));
  pad.thumb_rx = static_cast<int16_t>(ReadU16(in + 8));
  pad.thumb_ry = static_cast<int16_t>(ReadU16(in + 10));
  return pad;
}

}  // namespace netplay
