// When a visible launcher draws and when it sleeps.
#include "launcher/draw_rhythm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "launcher/launcher.h"
#include "launcher/settings/folders.h"
#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;

class DrawRhythmTest : public ::testing::Test {
 protected:
  DrawRhythmTest() : app_(folder_.path()) {
    app_.game_files().Check(GameDataFolder(app_.settings, app_.folder), 0);
  }
  // How many frames come one after the other before the loop would sleep.
  int FramesBeforeSleep(bool first_had_input) {
    int frames = 0;
    for (bool input = first_had_input; frames < 10 && rhythm_.WaitMillis(app_) == 0;
         input = false) {
      rhythm_.Drawn(input);
      ++frames;
    }
    return frames;
  }

  TempFolder folder_;
  Launcher app_;
  DrawRhythm rhythm_;
};

TEST_F(DrawRhythmTest, DrawsAfterInputAndAtAskedTimesAndSleepsOtherwise) {
  EXPECT_EQ(FramesBeforeSleep(false), 2);    // the first frames
  EXPECT_GT(rhythm_.WaitMillis(app_), 100);  // then nothing until the next look
  rhythm_.Drawn(true);                       // a frame for input, and two more to settle
  EXPECT_EQ(FramesBeforeSleep(false), 2);

  app_.DrawAgainIn(0.05);  // a page asks for a frame in 50 ms
  const int wait = rhythm_.WaitMillis(app_);
  EXPECT_GT(wait, 0);
  EXPECT_LE(wait, 50);
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(rhythm_.WaitMillis(app_), 0);  // its time has come (the frame then asks anew)
}

}  // namespace
}  // namespace launcher
