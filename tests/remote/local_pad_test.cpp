// The local pad read from SDL virtual controllers, with no window (so no keyboard).
#include "remote/local_pad.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/remote/virtual_controller.h"

namespace remote {
namespace {

using remote_test::VirtualController;

// Starts SDL's game controller subsystem for each test and stops it afterwards, so that no
// controller state carries over from one test to the next.
class LocalPad : public testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
      // A skip in SetUp also keeps the test body from running, so a machine without controller
      // support reports a skip and not a failure.
      GTEST_SKIP() << "SDL game controllers unavailable: " << SDL_GetError();
    }
  }
  void TearDown() override { SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER); }
};

TEST_F(LocalPad, NothingAttachedIsAllZero) {
  EXPECT_EQ(ReadLocalPad(nullptr), netplay::PadState{});
}

TEST_F(LocalPad, ControllerButtonsAndAxesMapToPadState) {
  VirtualController c;
  ASSERT_TRUE(c.ok()) << SDL_GetError();
  struct ButtonCase {
    SDL_GameControllerButton button;
    uint16_t bit;
  };
  const ButtonCase buttons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
      {SDL_CONTROLLER_BUTTON_START, 0x0010},
      {SDL_CONTROLLER_BUTTON_BACK, 0x0020},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, 0x0040},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, 0x0080},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, 0x0100},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, 0x0200},
      {SDL_CONTROLLER_BUTTON_A, 0x1000},
      {SDL_CONTROLLER_BUTTON_B, 0x2000},
      {SDL_CONTROLLER_BUTTON_X, 0x4000},
      {SDL_CONTROLLER_BUTTON_Y, 0x8000},
      // Buttons the pad has no bit for count as nothing.
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},
  };
  // Each button is released before the next is pressed, and the whole mask is compared, so a
  // button that sets a wrong or additional bit shows up under its own name.
  for (const ButtonCase& b : buttons) {
    c.Press(b.button, true);
    EXPECT_EQ(ReadLocalPad(nullptr).buttons, b.bit)
        << SDL_GameControllerGetStringForButton(b.button);
    c.Press(b.button, false);
  }
  // All buttons are up again, so the pad must equal a fresh one, triggers and sticks included.
  EXPECT_EQ(ReadLocalPad(nullptr), netplay::PadState{});
  c.Press(SDL_CONTROLLER_BUTTON_A, true);
  c.Press(SDL_CONTROLLER_BUTTON_Y, true);
  c.Move(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
  c.Move(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);  // half way
  c.Move(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  c.Move(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // pushed up
  c.Move(SDL_CONTROLLER_AXIS_RIGHTX, 1000);
  c.Move(SDL_CONTROLLER_AXIS_RIGHTY, 32767);  // pulled down
  const netplay::PadState pad = ReadLocalPad(nullptr);
  // A is 0x1000 and Y is 0x8000; held together they give 0x9000.
  EXPECT_EQ(pad.buttons, 0x9000);
  EXPECT_EQ(pad.left_trigger, 255);
  EXPECT_EQ(pad.right_trigger, 127);
  EXPECT_EQ(pad.thumb_lx, -32768);
  // SDL counts down as positive and the pad counts up as positive, so the sign flips. Negating
  // -32768 would give 32768, which does not fit in 16 bits, hence 32767. The other end, 32767,
  // becomes -32767 exactly.
  EXPECT_EQ(pad.thumb_ly, 32767);
  EXPECT_EQ(pad.thumb_rx, 1000);
  EXPECT_EQ(pad.thumb_ry, -32767);
}

TEST_F(LocalPad, FirstAttachedControllerIsUsed) {
  // Held by pointer so that it can be detached in the middle of the test while the second stays
  // attached.
  auto first = std::make_unique<VirtualController>();
  VirtualController second;
  ASSERT_TRUE(first->ok() && second.ok()) << SDL_GetError();
  first->Press(SDL_CONTROLLER_BUTTON_B, true);
  second.Press(SDL_CONTROLLER_BUTTON_X, true);
  // The two controllers hold different buttons, so the mask tells which one was read; 0x6000 would
  // mean that both were merged.
  EXPECT_EQ(ReadLocalPad(nullptr).buttons, 0x2000);
  // Once the first is gone, the other one plays.
  first.reset();
  EXPECT_EQ(ReadLocalPad(nullptr).buttons, 0x4000);
}

}  // namespace
}  // namespace remote
