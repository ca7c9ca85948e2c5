/*
 * Turns held keys and controller buttons into pad button bits by walking two fixed tables, and
 * converts raw axis values to the pad's ranges. The caller passes a predicate that tells whether a
 * key or button is held, so no input library is needed here. Nothing is kept between calls.
 */
#include "remote/pad_map.h"

namespace remote {

using namespace netplay;  // the pad bits

// Enter and Z share a bit, as do Backspace and X; the OR in KeyboardButtons keeps it set while
// either is held.
const std::array<KeyBit, 14> kKeyMap = {{
    {Key::kUp, netplay::kPadUp},
    {Key::kDown, netplay::kPadDown},
    {Key::kLeft, netplay::kPadLeft},
    {Key::kRight, netplay::kPadRight},
    {Key::kEnter, netplay::kPadA},
    {Key::kZ, netplay::kPadA},
    {Key::kBackspace, netplay::kPadB},
    {Key::kX, netplay::kPadB},
    {Key::kC, netplay::kPadX},
    {Key::kV, netplay::kPadY},
    {Key::kSpace, netplay::kPadStart},
    {Key::kEscape, netplay::kPadBack},
    {Key::kQ, netplay::kPadLeftShoulder},
    {Key::kE, netplay::kPadRightShoulder},
}};

const std::array<ControllerBit, 14> kControllerMap = {{
    {ControllerButton::kDpadUp, netplay::kPadUp},
    {ControllerButton::kDpadDown, netplay::kPadDown},
    {ControllerButton::kDpadLeft, netplay::kPadLeft},
    {ControllerButton::kDpadRight, netplay::kPadRight},
    {ControllerButton::kStart, netplay::kPadStart},
    {ControllerButton::kBack, netplay::kPadBack},
    {ControllerButton::kLeftStick, netplay::kPadLeftThumb},
    {ControllerButton::kRightStick, netplay::kPadRightThumb},
    {ControllerButton::kLeftShoulder, netplay::kPadLeftShoulder},
    {ControllerButton::kRightShoulder, netplay::kPadRightShoulder},
    {ControllerButton::kA, netplay::kPadA},
    {ControllerButton::kB, netplay::kPadB},
    {ControllerButton::kX, netplay::kPadX},
    {ControllerButton::kY, netplay::kPadY},
}};

uint16_t KeyboardButtons(const std::function<bool(Key)>& held) {
  uint16_t buttons = 0;
  for (const KeyBit& k : kKeyMap) {
    if (held(k.key)) buttons |= k.bit;
  }
  return buttons;
}

uint16_t ControllerButtons(const std::function<bool(ControllerButton)>& held) {
  uint16_t buttons = 0;
  for (const ControllerBit& c : kControllerMap) {
    if (held(c.button)) buttons |= c.bit;
  }
  return buttons;
}

uint8_t TriggerValue(int16_t axis) {
  // Widened first because 32767 * 255 does not fit 16 bits. The division truncates: 16384 gives
  // 127, and 1 to 128 give 0.
  return axis <= 0 ? 0 : static_cast<uint8_t>(int32_t{axis} * 255 / 32767);
}

int16_t UpIsPositive(int16_t axis) {
  // Negating -32768 gives 32768, one more than int16_t holds, hence the separate case.
  return axis == -32768 ? int16_t{32767} : static_cast<int16_t>(-axis);
}

}  // namespace remote
