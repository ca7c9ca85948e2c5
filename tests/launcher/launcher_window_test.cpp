// The launcher program as a player meets it: a real window on a virtual display, real keys and
// clicks, the stand-in game as its child.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/settings.h"
#include "tests/launcher/desktop.h"

namespace launcher_test {
namespace {

namespace fs = std::filesystem;

class LauncherWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!display_.ok()) GTEST_SKIP() << "Xvfb is not installed";
    const std::string bin = std::getenv("QUINTORA_BIN");
    for (const char* program : {"launcher", "quintora"}) {
      fs::copy_file(bin + "/" + program, folder_.File(program));
    }
  }
  void TearDown() override {
    if (launcher_ && launcher_->Running()) {
      launcher_->Terminate(true);
      launcher_->Wait(5000);
    }
  }

  void GiveGameFiles(const std::string& game_folder) {
    fs::create_directories(game_folder);
    for (const char* name : {"default.xex", "data.big", "movies.big", "movies2.big", "music.big"}) {
      std::ofstream(game_folder + "/" + name) << "x";
    }
  }

  // Starts the launcher from its folder, with the working folder elsewhere, and waits for its
  // window to show.
  WindowInfo Start(std::vector<std::string> environment = {}) {
    environment.push_back(display_.Env());
    platform::SpawnOptions options;
    options.working_folder = elsewhere_.path();
    options.environment = environment;
    options.new_process_group = true;
    std::string error;
    launcher_ = platform::SpawnProcess(folder_.File("launcher"), {}, options, &error);
    EXPECT_TRUE(launcher_) << error;
    std::optional<WindowInfo> window;
    EXPECT_TRUE(WaitFor([&] {
      window = display_.FindWindow("Quintora");
      return window && display_.Viewable(window->id);
    })) << "no launcher window";
    // Let the first frames draw.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return window.value_or(WindowInfo{});
  }

  // Fraction of the pixels in a box of the window that are the notice's red text.
  double RedShare(const std::string& id, const std::string& shot, int x, int y, int w, int h) {
    int width = 0, height = 0;
    const auto rgb = display_.Screenshot(id, ScreenshotPath(shot), &width, &height);
    if (rgb.empty()) return -1;
    int red = 0;
    for (int row = y; row < y + h && row < height; ++row) {
      for (int col = x; col < x + w && col < width; ++col) {
        const uint8_t* p = &rgb[(static_cast<size_t>(row) * width + col) * 3];
        if (p[0] > 120 && p[1] < 90 && p[2] < 90) ++red;
      }
    }
    return static_cast<double>(red) / (w * h);
  }

  std::string GameLog() { return folder_.Read("logs/quintora.log"); }

  VirtualDisplay display_;
  TempFolder folder_;
  TempFolder elsewhere_;
  std::unique_ptr<platform::ChildProcess> launcher_;
};

TEST_F(LauncherWindowTest, OpensTitledAtBaseSizeAndSavesPageKeysInOrder) {
  const WindowInfo window = Start();
  EXPECT_EQ(window.width, 960);
  EXPECT_EQ(window.height, 620);
  int width = 0, height = 0;
  EXPECT_FALSE(
      display_.Screenshot(window.id, ScreenshotPath("launcher_play"), &width, &height).empty());
  // Nothing saved until something changes.
  EXPECT_FALSE(fs::exists(folder_.File(launcher::kGameSettingsFile)));

  ASSERT_TRUE(display_.Key(window.id, "ctrl+Next"));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(folder_.File(launcher::kLauncherSettingsFile)); }));
  EXPECT_NE(folder_.Read(launcher::kLauncherSettingsFile).find("page = 1\n"), std::string::npos);
  const std::string game = folder_.Read(launcher::kGameSettingsFile);
  EXPECT_EQ(game.rfind("net_port = 27360\nnet_name = \"", 0), 0u) << game;
  // The game's file is written first.
  EXPECT_LE(fs::last_write_time(folder_.File(launcher::kGameSettingsFile)),
            fs::last_write_time(folder_.File(launcher::kLauncherSettingsFile)));

  // Page Down alone does nothing; Ctrl+Page Up twice goes back past Play to Settings.
  ASSERT_TRUE(display_.Key(window.id, "Next"));
  ASSERT_TRUE(display_.Key(window.id, "ctrl+Prior ctrl+Prior"));
  EXPECT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("page = 3\n") != std::string::npos;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(
      display_.Screenshot(window.id, ScreenshotPath("launcher_settings"), &width, &height).empty());

  launcher_->Terminate(false);  // SIGTERM closes it like the close button
  EXPECT_EQ(launcher_->Wait(10000), 0);
  EXPECT_FALSE(fs::exists(folder_.File("imgui.ini")));
  EXPECT_FALSE(fs::exists(elsewhere_.File("imgui.ini")));
  EXPECT_EQ(folder_.Entries(), 4u);  // the two programs and the two settings files
}

TEST_F(LauncherWindowTest, ScalesWithTheDisplay) {
  const WindowInfo window = Start({"QUINTORA_SCALE=1.5"});
  EXPECT_EQ(window.width, 1440);
  EXPECT_EQ(window.height, 930);
  int width = 0, height = 0;
  EXPECT_FALSE(
      display_.Screenshot(window.id, ScreenshotPath("launcher_play_150"), &width, &height).empty());
  // The sidebar is 375 wide: its red reaches x = 370 but not x = 380.
  const auto rgb =
      display_.Screenshot(window.id, ScreenshotPath("launcher_play_150"), &width, &height);
  ASSERT_EQ(width, 1440);
  auto pixel = [&](int x, int y) { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; };
  EXPECT_GT(pixel(370, 900)[0], 120);
  EXPECT_LT(pixel(370, 900)[1], 60);
  EXPECT_GT(pixel(380, 900)[1], 200);
}

TEST_F(LauncherWindowTest, PlayStartsTheGameHiddenAndReportsItsExitCode) {
  const std::string games = folder_.File("my games/quintora/");
  GiveGameFiles(games);
  {
    launcher::Settings settings;
    settings.net_name = "Ann";
    settings.game_folder = games;
    ASSERT_TRUE(launcher::WriteSettings(settings, folder_.path()));
  }
  const WindowInfo window =
      Start({"QUINTORA_STANDIN_EXIT_AFTER=2", "QUINTORA_STANDIN_EXIT_CODE=1"});
  ASSERT_LT(RedShare(window.id, "launcher_ready", 286, 30, 620, 26), 0.01);  // no notice yet

  ASSERT_TRUE(display_.Click(window.id, 960 - 36 - 100, 620 - 30 - 25));  // "Play"
  ASSERT_TRUE(WaitFor([&] { return GameLog().find("start ") != std::string::npos; }));
  EXPECT_TRUE(WaitFor([&] { return !display_.Viewable(window.id); }));
  EXPECT_NE(GameLog().find("start argv=[\"--game_data_root=" + folder_.File("my games/quintora") +
                           "\"] cwd=\"" + folder_.path() + "\""),
            std::string::npos)
      << GameLog();

  ASSERT_TRUE(WaitFor([&] { return GameLog().find("exit 1") != std::string::npos; }));
  EXPECT_TRUE(WaitFor([&] { return display_.Viewable(window.id); })) << "the launcher stays hidden";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_GT(RedShare(window.id, "launcher_notice", 286, 30, 620, 26), 0.02) << "no red notice";

  launcher_->Terminate(false);
  EXPECT_EQ(launcher_->Wait(10000), 0);
}

TEST_F(LauncherWindowTest, NormalGameEndShowsNoNotice) {
  GiveGameFiles(folder_.File("game"));
  const WindowInfo window = Start({"QUINTORA_STANDIN_EXIT_AFTER=1"});
  ASSERT_TRUE(display_.Click(window.id, 960 - 36 - 100, 620 - 30 - 25));
  ASSERT_TRUE(WaitFor([&] { return GameLog().find("exit 0") != std::string::npos; }));
  EXPECT_NE(GameLog().find("start argv=[]"), std::string::npos) << GameLog();
  EXPECT_TRUE(WaitFor([&] { return display_.Viewable(window.id); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(RedShare(window.id, "launcher_after_game", 286, 30, 620, 26), 0.01);
}

}  // namespace
}  // namespace launcher_test
