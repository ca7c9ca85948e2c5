/*
 * Checks the tables and conversions that turn keys, controller buttons and axis values into pad
 * bits and ranges. The button functions take a callback that says whether a key or button is held,
 * so the tests pass lambdas and need neither SDL nor a device.
 */
#include "remote/pad_map.h"

#include <gtest/gtest.h>

#include <set>

namespace remote {
namespace {

uint16_t Held(std::set<Key> keys) {
  return KeyboardButtons([&](Key k) { return keys.count(k) > 0; });
}

TEST(KeyMap, KeysGiveTheirButtons) {
  struct Case {
    std::set<Key> keys;
    uint16_t buttons;
  };
  const Case cases[] = {
      {{}, 0},
      {{Key::kUp}, 0x0001},
      {{Key::kDown}, 0x0002},
      {{Key::kLeft}, 0x0004},
      {{Key::kRight}, 0x0008},
      {{Key::kEnter}, 0x1000},
      {{Key::kZ}, 0x1000},
      {{Key::kBackspace}, 0x2000},
      {{Key::kX}, 0x2000},
      {{Key::kC}, 0x4000},
      {{Key::kV}, 0x8000},
      {{Key::kSpace}, 0x0010},
      {{Key::kEscape}, 0x0020},
      {{Key::kQ}, 0x0100},
      {{Key::kE}, 0x0200},
      // Two keys for one button set it once.
      {{Key::kEnter, Key::kZ}, 0x1000},
      {{Key::kUp, Key::kRight, Key::kV, Key::kQ}, 0x8109},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Held(c.keys), c.buttons) << c.keys.size() << " keys, want " << c.buttons;
  }
  // The keyboard never sets the stick presses.
  std::set<Key> all;
  // Taking the keys from the table itself means that a key added there is covered as well.
  for (const KeyBit& k : kKeyMap) all.insert(k.key);
  EXPECT_EQ(Held(all), 0xF33F);
}

TEST(ControllerMap, EveryButtonHasItsOwnBit) {
  uint16_t all = 0;
  for (const ControllerBit& c : kControllerMap) {
    // Tested before the bit is merged in: an overlap means that two buttons share a bit.
    EXPECT_EQ(all & c.bit, 0) << c.bit;
    all |= c.bit;
  }
  // The keyboard's 0xF33F plus the two stick presses, 0x0040 and 0x0080.
  EXPECT_EQ(all, 0xF3FF);
  EXPECT_EQ(ControllerButtons([](ControllerButton b) { return b == ControllerButton::kA; }),
            0x1000);
  EXPECT_EQ(
      ControllerButtons([](ControllerButton b) { return b == ControllerButton::kRightStick; }),
      0x0080);
}

TEST(ControllerMap, AxesBecomePadRanges) {
  EXPECT_EQ(TriggerValue(0), 0);
  EXPECT_EQ(TriggerValue(-100), 0);
  EXPECT_EQ(TriggerValue(32767), 255);
  // 16384 * 255 / 32767 is about 127.5, and the fraction is dropped. Likewise 129 is the smallest
  // input that reaches 1, as 128 gives just under it.
  EXPECT_EQ(TriggerValue(16384), 127);
  EXPECT_EQ(TriggerValue(129), 1);
  EXPECT_EQ(UpIsPositive(0), 0);
  EXPECT_EQ(UpIsPositive(-32768), 32767);
  EXPECT_EQ(UpIsPositive(32767), -32767);
  EXPECT_EQ(UpIsPositive(100), -100);
}

}  // namespace
}  // namespace remote
