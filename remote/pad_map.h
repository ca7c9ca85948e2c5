// How the keyboard and a game controller become the buttons, triggers and sticks of a pad.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "netplay/stream/pad_state.h"

namespace remote {

// Keys that stand in for pad buttons; each front end names its own key for each.
enum class Key {
  kUp,
  kDown,
  kLeft,
  kRight,
  kEnter,
  kZ,
  kBackspace,
  kX,
  kC,
  kV,
  kSpace,
  kEscape,
  kQ,
  kE
};

struct KeyBit {
  Key key;
  uint16_t bit;
};
extern const std::array<KeyBit, 14> kKeyMap;

// The buttons of every key in the map that is held; several keys may add the same bit.
uint16_t KeyboardButtons(const std::function<bool(Key)>& held);

// Controller buttons by their common names (the layout of an Xbox controller).
enum class ControllerButton {
  kA,
  kB,
  kX,
  kY,
  kBack,
  kStart,
  kLeftStick,
  kRightStick,
  kLeftShoulder,
  kRightShoulder,
  kDpadUp,
  kDpadDown,
  kDpadLeft,
  kDpadRight
};

struct ControllerBit {
  ControllerButton button;
  uint16_t bit;
};
extern const std::array<ControllerBit, 14> kControllerMap;

uint16_t ControllerButtons(const std::function<bool(ControllerButton)>& held);

// A trigger axis of 0..32767 becomes 0..255; values below 0 count as released.
uint8_t TriggerValue(int16_t axis);
// A stick axis whose positive direction is down becomes one whose positive direction is up,
// keeping the centre at 0: -32768 becomes 32767 and 32767 becomes -32767.
int16_t UpIsPositive(int16_t axis);

}  // namespace remote
