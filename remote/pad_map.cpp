#include "remote/pad_map.h"

namespace remote {

const std::array<KeyBit, 14> kKeyMap = {{
    {Key::kUp, kPadUp},
    {Key::kDown, kPadDown},
    {Key::kLeft, kPadLeft},
    {Key::kRight, kPadRight},
    {Key::kEnter, kPadA},
    {Key::kZ, kPadA},
    {Key::kBackspace, kPadB},
    {Key::kX, kPadB},
    {Key::kC, kPadX},
    {Key::kV, kPadY},
    {Key::kSpace, kPadStart},
    {Key::kEscape, kPadBack},
    {Key::kQ, kPadLeftShoulder},
    {Key::kE, kPadRightShoulder},
}};

const std::array<ControllerBit, 14> kControllerMap = {{
    {ControllerButton::kDpadUp, kPadUp},
    {ControllerButton::kDpadDown, kPadDown},
    {ControllerButton::kDpadLeft, kPadLeft},
    {ControllerButton::kDpadRight, kPadRight},
    {ControllerButton::kStart, kPadStart},
    {ControllerButton::kBack, kPadBack},
    {ControllerButton::kLeftStick, kPadLeftStick},
    {ControllerButton::kRightStick, kPadRightStick},
    {ControllerButton::kLeftShoulder, kPadLeftShoulder},
    {ControllerButton::kRightShoulder, kPadRightShoulder},
    {ControllerButton::kA, kPadA},
    {ControllerButton::kB, kPadB},
    {ControllerButton::kX, kPadX},
    {ControllerButton::kY, kPadY},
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
  return axis <= 0 ? 0 : static_cast<uint8_t>(int32_t{axis} * 255 / 32767);
}

int16_t UpIsPositive(int16_t axis) {
  return axis == -32768 ? int16_t{32767} : static_cast<int16_t>(-axis);
}

}  // namespace remote
