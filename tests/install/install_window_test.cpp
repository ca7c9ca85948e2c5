// "Install from disc image..." in the launcher's real window on a virtual display, with a
// stand-in zenity that answers with a generated image.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/settings/settings.h"
#include "tests/install/fixture.h"
#include "tests/launcher/desktop.h"

namespace install {
namespace {

namespace fs = std::filesystem;
using launcher_test::WaitFor;
using launcher_test::WindowInfo;

// Window positions at scale 1 on the Play page while the game-files panel shows.
constexpr int kInstallButton[] = {400, 210};
// Right of the progress bar and level with it: the bar ends at x = 300 + 515 = 815 and covers y
// from 178 to 208.
constexpr int kCancelButton[] = {858, 193};
struct Box {
  int x, y, w, h;
};
// The box has 120 * 26 = 3120 pixels, so the tests' share of 0.02 means at least 63 coloured ones,
// enough to tell a notice from a few stray pixels.
constexpr Box kNotice = {286, 30, 120, 26};
constexpr Box kProgressBar = {300, 178, 515, 30};

// Gives each test a display, a copy of the launcher in a folder of its own and a second folder
// with the fake zenity. The copy matters because settings and the game folder are looked for
// beside the launcher. A test calls AnswerWith before it clicks the button, and Start before
// anything that needs the window.
class InstallWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here leaves out the test body but not TearDown, which is why TearDown checks
    // launcher_ for null.
    if (!display_.ok()) GTEST_SKIP() << "Xvfb is not installed";
    fs::copy_file(std::string(std::getenv("QUINTORA_BIN")) + "/launcher",
                  launcher_dir_.Path("launcher"));
    const std::string zenity = bin_.Path("zenity");
    std::ofstream(zenity) << "#!/bin/sh\nexec cat \"$0.answer\"\n";
    fs::permissions(zenity, fs::perms::owner_all);
  }
  void TearDown() override {
    if (launcher_ && launcher_->Running()) {
      launcher_->Terminate(true);
      launcher_->Wait(5000);
    }
  }

  void AnswerWith(const std::string& image) {
    std::ofstream(bin_.Path("zenity.answer")) << image << "\n";
  }

  WindowInfo Start() {
    platform::SpawnOptions options;
    options.working_folder = bin_.Path();
    // bin_ comes first so the fake is found before an installed zenity. The system folders stay
    // because the fake runs cat.
    options.environment = {"PATH=" + bin_.Path() + ":/usr/bin:/bin"};
    return display_.StartWindowed(launcher_dir_.Path("launcher"), options, "Quintora", &launcher_);
  }

  // Share of a box's pixels in the theme's green (progress bar fill, success notice) or red.
  double Share(const std::string& id, const std::string& shot, Box box, bool green) {
    // Each colour needs one strong channel and two weak ones, so white, grey and black count as
    // neither. (40, 130, 40) is green and (180, 40, 40) is red. Without a screenshot the result is
    // -1, which fails the checks against 0.02.
    return display_.ColourShare(id, launcher_test::ScreenshotPath(shot), box.x, box.y, box.w, box.h,
                                [green](uint8_t r, uint8_t g, uint8_t b) {
                                  return green ? r < 90 && g > 100 && g < 160 && b < 90
                                               : r > 120 && g < 90 && b < 90;
                                });
  }

  bool Click(const WindowInfo& window, const int (&at)[2]) {
    return display_.Click(window.id, at[0], at[1]);
  }

  launcher_test::VirtualDisplay display_;
  TempDir launcher_dir_;
  TempDir bin_;
  std::unique_ptr<platform::ChildProcess> launcher_;
};

TEST_F(InstallWindowTest, InstallsAndClearsTheChosenFolder) {
  Image image = WriteImage(bin_, GameDisc());
  AnswerWith(image.path);
  {
    launcher::Settings settings;
    // A saved folder that doesn't exist keeps the game-files panel, and with it the install
    // button, on the page. It also gives the installation a setting to clear. It has to be saved
    // before the launcher starts.
    settings.game_folder = bin_.Path("no such folder");
    ASSERT_TRUE(launcher::WriteSettings(settings, launcher_dir_.Path()));
  }
  const WindowInfo window = Start();
  ASSERT_TRUE(Click(window, kInstallButton));
  const std::string game = launcher_dir_.Path("game");
  // music.big is the last file and gets this name when its copy is complete, so the others are in
  // place by then.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(game + "/music.big"); }));
  // Polled, since the setting is cleared some time after the last file appears.
  EXPECT_TRUE(WaitFor([&] {
    return launcher::LoadSettings(launcher_dir_.Path()).game_folder.empty();
  })) << "game_folder is still set";
  for (const auto& f : image.files) {
    EXPECT_TRUE(ReadAll(game + "/" + f.name) == ImageBytes(image, f)) << f.name;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(Share(window.id, "install_done", kNotice, true), 0.02) << "no green notice";
}

TEST_F(InstallWindowTest, ProgressMovesAndCancelStops) {
  discgen::ImageRecipe recipe = GameDisc();
  // Holes copy quickly but not instantly: seconds of progress for the screenshots.
  for (size_t i = 1; i < 5; ++i) recipe.files[i].size = 2047u * 1048576;
  // The four files add up to 8188 MiB, too much to write out for a test, so they are left as holes
  // in the image.
  recipe.sparse = true;
  Image image = WriteImage(bin_, recipe);
  AnswerWith(image.path);
  const WindowInfo window = Start();
  ASSERT_TRUE(Click(window, kInstallButton));
  const std::string game = launcher_dir_.Path("game");
  // The ".part" file shows that the copy is under way, so the bar is on screen for the first
  // picture.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(game + "/data.big.part"); }));
  const double early = Share(window.id, "install_progress_early", kProgressBar, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const double later = Share(window.id, "install_progress_later", kProgressBar, true);
  EXPECT_GT(later, early) << "the bar does not move";
  ASSERT_TRUE(Click(window, kCancelButton));
  // Waiting for the notice also makes sure the installation has stopped before the folder is
  // examined below.
  EXPECT_TRUE(WaitFor([&] { return Share(window.id, "install_cancelled", kNotice, false) > 0.02; }))
      << "no red notice";
  EXPECT_TRUE(fs::exists(game + "/default.xex"));
  EXPECT_FALSE(fs::exists(game + "/music.big"));
  for (const auto& entry : fs::directory_iterator(game)) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

}  // namespace
}  // namespace install
