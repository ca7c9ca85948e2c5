// The launcher program as a player meets it: a real window on a virtual display, real keys and
// clicks, the stand-in game as its child.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "install/disc_image.h"
#include "launcher/launcher.h"
#include "launcher/settings/settings.h"
#include "platform/random.h"
#include "tests/launcher/desktop.h"
#include "tools/discgen/disc_writer.h"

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
    platform::SpawnOptions options;
    options.working_folder = elsewhere_.path();
    options.environment = std::move(environment);
    return display_.StartWindowed(folder_.File("launcher"), options, "Quintora", &launcher_);
  }

  // Fraction of the pixels in a box of the window for which is_colour(r, g, b) holds.
  template <typename IsColour>
  double ColourShare(const std::string& id, const std::string& shot, int x, int y, int w, int h,
                     IsColour is_colour) {
    return display_.ColourShare(id, ScreenshotPath(shot), x, y, w, h, is_colour);
  }

  // The share of the notice's red text in the line where a notice shows.
  double NoticeRed(const std::string& id, const std::string& shot) {
    return ColourShare(id, shot, 286, 30, 620, 26,
                       [](int r, int g, int b) { return r > 120 && g < 90 && b < 90; });
  }

  // The share of the game-files panel's pink below the Play page's heading.
  double PanelPink(const std::string& id, const std::string& shot) {
    return ColourShare(id, shot, 290, 100, 630, 110,
                       [](int r, int g, int b) { return r == 252 && g == 235 && b == 232; });
  }

  // Puts a program on the launcher's PATH that records its arguments in record.txt.
  std::string RecordingTool(const std::string& name) {
    tools_.Write(
        name,
        "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> \"$(dirname \"$0\")/record.txt\"; done\n");
    fs::permissions(tools_.File(name), fs::perms::owner_all);
    return "PATH=" + tools_.path() + ":" + std::getenv("PATH");
  }

  std::string GameLog() { return folder_.Read("logs/quintora.log"); }

  // A small disc image of the game at path.
  static void WriteGameDisc(const std::string& path) {
    discgen::ImageRecipe disc;
    disc.files = discgen::GameFiles(install::ExpectedTitleId());
    std::string error;
    ASSERT_TRUE(discgen::WriteDiscImage(path, disc, nullptr, &error)) << error;
  }

  VirtualDisplay display_;
  TempFolder folder_;
  TempFolder elsewhere_;
  TempFolder tools_;
  std::unique_ptr<platform::ChildProcess> launcher_;
};

TEST_F(LauncherWindowTest, OpensTitledAtBaseSizeAndSavesPageKeysInOrder) {
  const WindowInfo window = Start();
  EXPECT_EQ(window.width, 960);
  EXPECT_EQ(window.height, 620);
  EXPECT_EQ(window.x, (1920 - 960) / 2);  // centred on the 1920 x 1080 screen
  EXPECT_EQ(window.y, (1080 - 620) / 2);
  const auto icon = display_.Tool("xprop -len 100000000 -id " + window.id + " _NET_WM_ICON");
  EXPECT_NE(icon.value_or("").find("Icon (256 x 256)"), std::string::npos);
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

  // Ctrl held down since an earlier frame and let go before Page Up, both within one frame (a
  // busy computer): the press still counts with Ctrl. The launcher is paused so that the three
  // events reach it together.
  ASSERT_TRUE(display_.Tool("xdotool windowfocus --sync " + window.id + " keydown ctrl"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto pid = display_.Tool("xdotool getwindowpid " + window.id);
  ASSERT_TRUE(pid);
  const std::string launcher_pid = std::to_string(std::stoi(*pid));
  ASSERT_TRUE(display_.Tool("kill -STOP " + launcher_pid));
  EXPECT_TRUE(display_.Tool("xdotool keydown Prior keyup ctrl keyup Prior"));
  ASSERT_TRUE(display_.Tool("kill -CONT " + launcher_pid));
  EXPECT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("page = 2\n") != std::string::npos;
  }));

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

// A font much wider than the one the sidebar was sized for (DejaVu Sans Mono, presented to the
// launcher as Segoe UI): the page-key hint breaks between its phrases and stays inside the
// sidebar instead of running past both edges.
TEST_F(LauncherWindowTest, SidebarHintWrapsWithAWideFont) {
  tools_.Write("fonts.conf",
               "<?xml version=\"1.0\"?>\n<fontconfig>\n"
               "  <dir>/usr/share/fonts</dir>\n  <cachedir>" +
                   tools_.File("cache") +
                   "</cachedir>\n"
                   "  <match target=\"scan\">\n"
                   "    <test name=\"family\"><string>DejaVu Sans Mono</string></test>\n"
                   "    <edit name=\"family\" mode=\"assign\"><string>Segoe "
                   "UI</string></edit>\n"
                   "  </match>\n</fontconfig>\n");
  const WindowInfo window = Start({"FONTCONFIG_FILE=" + tools_.File("fonts.conf")});
  int width = 0, height = 0;
  const auto rgb =
      display_.Screenshot(window.id, ScreenshotPath("launcher_wide_font"), &width, &height);
  ASSERT_EQ(width, 960);
  // The hint's pale text on the sidebar's dark red, below the page buttons.
  auto pale = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * width + x) * 3 + 1] > 120; };
  std::vector<int> rows;
  for (int y = 530; y < 615; ++y) {
    for (int x = 0; x < 250; ++x) {
      if (!pale(x, y)) continue;
      EXPECT_TRUE(x >= 4 && x < 246) << "hint text at the sidebar's edge, x " << x << " y " << y;
      if (rows.empty() || rows.back() != y) rows.push_back(y);
    }
  }
  // Two runs of rows with text: two lines.
  int lines = rows.empty() ? 0 : 1;
  for (size_t i = 1; i < rows.size(); ++i) lines += rows[i] > rows[i - 1] + 1;
  EXPECT_EQ(lines, 2);
}

TEST_F(LauncherWindowTest, TallHostPageScrollsToItsButton) {
  // The Host page with the game-files panel and a notice is taller than the window.
  tools_.Write("not-a-disc.iso", "just text");
  tools_.Write("zenity", "#!/bin/sh\necho \"" + tools_.File("not-a-disc.iso") + "\"\n");
  fs::permissions(tools_.File("zenity"), fs::perms::owner_all);
  for (const float scale : {1.0f, 1.5f}) {
    SCOPED_TRACE(scale);
    folder_.Write(launcher::kLauncherSettingsFile, "page = 1\n");
    const WindowInfo window = Start({"QUINTORA_SCALE=" + std::to_string(scale),
                                     "PATH=" + tools_.path() + ":" + std::getenv("PATH")});
    const auto at = [&](int x) { return static_cast<int>(x * scale); };
    const std::string name = scale == 1.0f ? "100" : "150";
    ASSERT_TRUE(display_.Click(window.id, at(400), at(209)));  // "Install from disc image..."
    ASSERT_TRUE(
        WaitFor([&] { return NoticeRed(window.id, "launcher_host_notice_" + name) > 0.02; }));
    // "Open lobby" (pale red: disabled without game files) is not on screen yet...
    auto button = [&](const std::string& shot) {
      return ColourShare(window.id, shot, window.width - at(36) - at(200),
                         window.height - at(30) - at(50), at(200), at(50),
                         [](int r, int g, int b) { return r > 200 && r - g > 60 && r - b > 60; });
    };
    EXPECT_LT(button("launcher_host_tall_" + name), 0.5);
    // ...and the mouse wheel over the column brings it up.
    ASSERT_TRUE(display_.Tool("xdotool mousemove --window " + window.id + " " +
                              std::to_string(at(600)) + " " + std::to_string(at(400)) +
                              " click --repeat 8 --delay 30 5"));
    EXPECT_TRUE(WaitFor([&] { return button("launcher_host_scrolled_" + name) > 0.5; }));
    launcher_->Terminate(false);
    ASSERT_EQ(launcher_->Wait(10000), 0);
    ASSERT_TRUE(WaitFor([&] { return !display_.FindWindow("Quintora"); }));
  }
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
  ASSERT_LT(NoticeRed(window.id, "launcher_ready"), 0.01);  // no notice yet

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
  EXPECT_GT(NoticeRed(window.id, "launcher_notice"), 0.02) << "no red notice";

  ASSERT_TRUE(display_.Click(window.id, 881, 38));  // "Dismiss"
  EXPECT_TRUE(WaitFor([&] { return NoticeRed(window.id, "launcher_dismissed") < 0.01; }));
}

TEST_F(LauncherWindowTest, PageKeysPutTheCursorOnPlay) {
  GiveGameFiles(folder_.File("game"));
  folder_.Write(launcher::kLauncherSettingsFile, "page = 3\n");
  const WindowInfo window = Start({"QUINTORA_STANDIN_EXIT_AFTER=1"});
  ASSERT_TRUE(display_.Key(window.id, "ctrl+Next"));  // Settings wraps round to Play
  ASSERT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("page = 0\n") != std::string::npos;
  }));
  ASSERT_TRUE(display_.Key(window.id, "space"));
  EXPECT_TRUE(WaitFor([&] { return GameLog().find("start ") != std::string::npos; }));
}

TEST_F(LauncherWindowTest, SpaceAfterAPageSwitchChangesNothing) {
  // No game files: the Host page's "Open lobby" is disabled, so Space on it does nothing, and
  // Space on any other control of the page would change a setting.
  const WindowInfo window = Start();
  ASSERT_TRUE(display_.Key(window.id, "ctrl+Next"));
  ASSERT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("page = 1\n") != std::string::npos;
  }));
  const std::string before = folder_.Read(launcher::kLauncherSettingsFile);
  ASSERT_TRUE(display_.Key(window.id, "space"));
  ASSERT_TRUE(display_.Key(window.id, "ctrl+Next ctrl+Prior space"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Still the Host page, with the game-files panel's pink and no lobby.
  EXPECT_GT(PanelPink(window.id, "launcher_space_after_switch"), 0.3);
  EXPECT_EQ(folder_.Read(launcher::kLauncherSettingsFile), before);
}

TEST_F(LauncherWindowTest, NormalGameEndShowsNoNotice) {
  GiveGameFiles(folder_.File("game"));
  const WindowInfo window = Start({"QUINTORA_STANDIN_EXIT_AFTER=1"});
  ASSERT_TRUE(display_.Click(window.id, 960 - 36 - 100, 620 - 30 - 25));
  ASSERT_TRUE(WaitFor([&] { return GameLog().find("exit 0") != std::string::npos; }));
  EXPECT_NE(GameLog().find("start argv=[]"), std::string::npos) << GameLog();
  EXPECT_TRUE(WaitFor([&] { return display_.Viewable(window.id); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(NoticeRed(window.id, "launcher_after_game"), 0.01);
}

TEST_F(LauncherWindowTest, DesktopDpiScalesUnlessOverridden) {
  ASSERT_TRUE(display_.Tool("sh -c 'echo Xft.dpi: 144 | xrdb -merge'"));
  WindowInfo window = Start();
  EXPECT_EQ(window.width, 1440);
  EXPECT_EQ(window.height, 930);
  launcher_->Terminate(false);
  ASSERT_EQ(launcher_->Wait(10000), 0);
  ASSERT_TRUE(WaitFor([&] { return !display_.FindWindow("Quintora"); }));
  window = Start({"QUINTORA_SCALE=1"});
  EXPECT_EQ(window.width, 960);
  EXPECT_EQ(window.height, 620);
}

TEST_F(LauncherWindowTest, GameFilesPanelFollowsTheFolder) {
  GiveGameFiles(folder_.File("game"));
  const WindowInfo window = Start();
  EXPECT_LT(PanelPink(window.id, "launcher_files_found"), 0.01);
  fs::remove(folder_.File("game/music.big"));
  EXPECT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_files_missing") > 0.3; }));
  std::ofstream(folder_.File("game/music.big")) << "x";
  EXPECT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_files_back") < 0.01; }));
  // A folder in a file's place does not count.
  fs::remove(folder_.File("game/data.big"));
  fs::create_directory(folder_.File("game/data.big"));
  EXPECT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_files_folder") > 0.3; }));
}

TEST_F(LauncherWindowTest, SettingsPageSavesEachChange) {
  folder_.Write(launcher::kLauncherSettingsFile, "page = 3\ngame_folder = \"/media/q\"\n");
  const WindowInfo window = Start();
  int width = 0, height = 0;
  display_.Screenshot(window.id, ScreenshotPath("launcher_settings_folder"), &width, &height);
  auto game_file = [&] { return folder_.Read(launcher::kGameSettingsFile); };
  ASSERT_TRUE(display_.Click(window.id, 300, 152));  // "Fullscreen"
  EXPECT_TRUE(
      WaitFor([&] { return game_file().find("fullscreen = false\n") != std::string::npos; }));
  ASSERT_TRUE(display_.Click(window.id, 400, 234));  // the resolution list
  ASSERT_TRUE(display_.Click(window.id, 400, 300));  // its third item, "3x (3840 x 2160)"
  EXPECT_TRUE(
      WaitFor([&] { return game_file().find("resolution_scale = 3\n") != std::string::npos; }));
  // "Use the game folder next to the launcher", on a row of its own with this font, below the
  // line that names the missing files.
  ASSERT_TRUE(display_.Click(window.id, 450, 443));
  EXPECT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("game_folder = \"\"\n") !=
           std::string::npos;
  }));
  display_.Screenshot(window.id, ScreenshotPath("launcher_settings_changed"), &width, &height);
}

TEST_F(LauncherWindowTest, InstallsFromADiscImageThroughThePanel) {
  const std::string image = tools_.File("Quintora (disc).iso");
  ASSERT_NO_FATAL_FAILURE(WriteGameDisc(image));
  // The file chooser: the player picks the image.
  tools_.Write("zenity", "#!/bin/sh\necho \"" + image + "\"\n");
  fs::permissions(tools_.File("zenity"), fs::perms::owner_all);
  folder_.Write(launcher::kLauncherSettingsFile, "game_folder = \"/media/none\"\n");
  const WindowInfo window = Start({"PATH=" + tools_.path() + ":" + std::getenv("PATH")});
  ASSERT_GT(PanelPink(window.id, "launcher_before_install"), 0.3);

  ASSERT_TRUE(display_.Click(window.id, 400, 209));  // "Install from disc image..."
  EXPECT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_installed") < 0.01; }));
  EXPECT_EQ(launcher::MissingGameFiles(folder_.File("game")), std::vector<std::string>{});
  // "Game installed. Have fun!" in green, and the default folder saved.
  EXPECT_GT(ColourShare(window.id, "launcher_installed", 286, 30, 620, 26,
                        [](int r, int g, int b) { return g > 90 && r < 110 && b < 110; }),
            0.02);
  EXPECT_NE(folder_.Read(launcher::kLauncherSettingsFile).find("game_folder = \"\"\n"),
            std::string::npos);
}

TEST_F(LauncherWindowTest, OwnChooserInstallsWhereTheSystemHasNone) {
  // No zenity or kdialog on PATH; the chooser opens in the home folder, which holds the image.
  ASSERT_NO_FATAL_FAILURE(WriteGameDisc(tools_.File("Quintora (disc).ISO")));
  tools_.Write("notes.txt", "not listed");
  fs::create_directory(tools_.File("Games"));
  folder_.Write(launcher::kLauncherSettingsFile, "game_folder = \"/media/none\"\n");
  const WindowInfo window = Start({"PATH=" + elsewhere_.path(), "HOME=" + tools_.path()});
  ASSERT_GT(PanelPink(window.id, "launcher_own_chooser_before"), 0.3);

  ASSERT_TRUE(display_.Click(window.id, 400, 209));  // "Install from disc image..."
  // The chooser takes the page's place: the panel's pink goes.
  ASSERT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_own_chooser") < 0.01; }));
  // The path field has the keyboard: a name typed there is taken inside the shown folder.
  ASSERT_TRUE(display_.Tool("xdotool key --delay 40 ctrl+a type --delay 40 'Quintora (disc).ISO'"));
  ASSERT_TRUE(display_.Key(window.id, "Return"));
  EXPECT_TRUE(WaitFor([&] {
    return launcher::MissingGameFiles(folder_.File("game")).empty() &&
           folder_.Read(launcher::kLauncherSettingsFile).find("game_folder = \"\"\n") !=
               std::string::npos;
  }));
  // Back on the Play page, "Game installed. Have fun!" in green.
  EXPECT_TRUE(WaitFor([&] {
    return ColourShare(window.id, "launcher_own_chooser_installed", 286, 30, 620, 26,
                       [](int r, int g, int b) { return g > 90 && r < 110 && b < 110; }) > 0.02;
  }));
}

TEST_F(LauncherWindowTest, OwnChooserWorksByKeyboard) {
  fs::create_directory(tools_.File("Games"));
  ASSERT_NO_FATAL_FAILURE(WriteGameDisc(tools_.File("Games/game.iso")));
  const WindowInfo window = Start({"PATH=" + elsewhere_.path(), "HOME=" + tools_.path()});
  ASSERT_TRUE(display_.Click(window.id, 400, 209));  // "Install from disc image..."
  ASSERT_TRUE(WaitFor([&] { return PanelPink(window.id, "launcher_chooser_keys") < 0.01; }));
  // A folder typed into the path field opens; then the arrows go past the filter and "..", and
  // Space opens the image.
  ASSERT_TRUE(display_.Tool("xdotool key --delay 40 ctrl+a type --delay 40 Games"));
  ASSERT_TRUE(display_.Key(window.id, "Return"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int width = 0, height = 0;
  display_.Screenshot(window.id, ScreenshotPath("launcher_chooser_games"), &width, &height);
  ASSERT_TRUE(display_.Key(window.id, "Down Down Down"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  display_.Screenshot(window.id, ScreenshotPath("launcher_chooser_on_image"), &width, &height);
  ASSERT_TRUE(display_.Key(window.id, "space"));
  EXPECT_TRUE(WaitFor([&] { return launcher::MissingGameFiles(folder_.File("game")).empty(); }));
}

TEST_F(LauncherWindowTest, SaysSoWhenTheDesktopCannotOpenTheLogsFolder) {
  fs::create_directory(folder_.File("logs"));
  folder_.Write(launcher::kLauncherSettingsFile, "page = 3\n");
  const WindowInfo window = Start({"PATH=" + elsewhere_.path()});  // no xdg-open
  // "Some game files are missing." and, muted below it, which: here all five. That line moves
  // "Open logs folder" down by one line.
  ASSERT_TRUE(display_.Click(window.id, 356, 487));  // "Open logs folder"
  EXPECT_TRUE(WaitFor([&] { return NoticeRed(window.id, "launcher_no_opener") > 0.02; }));
}

TEST_F(LauncherWindowTest, OpensTheLogsFolderWithTheDesktop) {
  fs::create_directory(folder_.File("logs"));
  folder_.Write(launcher::kLauncherSettingsFile, "page = 3\n");
  const WindowInfo window = Start({RecordingTool("xdg-open")});
  ASSERT_TRUE(display_.Click(window.id, 356, 487));  // "Open logs folder", below the missing files
  EXPECT_TRUE(WaitFor([&] { return tools_.Read("record.txt") == folder_.File("logs") + "\n"; }))
      << tools_.Read("record.txt");
}

// A network namespace of the test's own with one address and nobody else on it: a router
// search there is never answered.
class SilentNetwork {
 public:
  SilentNetwork() {
    char name[16];
    std::snprintf(name, sizeof name, "qs%06x", platform::SecureRandom32() & 0xFFFFFF);
    name_ = name;
    const std::string n = "ip -n " + name_ + " ";
    ok_ =
        Shell("ip netns add " + name_ + " && " + n + "link set lo up && " + n +
              "link add d0 type veth peer name d1 && " + n + "addr add 10.213.9.1/24 dev d0 && " +
              n + "link set d0 up && " + n + "link set d1 up && " + n + "route add default dev d0")
            .has_value();
  }
  ~SilentNetwork() { Shell("ip netns delete " + name_); }
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
  bool ok_ = false;
};

// Starts the launcher inside network's namespace, where it reaches the display through the link
// to its socket file, and waits for its window.
WindowInfo StartInNamespace(const VirtualDisplay& display, const TempFolder& tools,
                            const std::string& launcher, const std::string& working_folder,
                            const SilentNetwork& network,
                            std::unique_ptr<platform::ChildProcess>* child) {
  tools.Write("in-namespace", "#!/bin/sh\nexec ip netns exec " + network.name() + " /bin/sh -c '" +
                                  free_display::kThroughLink + "' \"" + display.SocketFolder() +
                                  "\" \"" + launcher + "\"\n");
  fs::permissions(tools.File("in-namespace"), fs::perms::owner_all);
  platform::SpawnOptions options;
  options.working_folder = working_folder;
  return display.StartWindowed(tools.File("in-namespace"), options, "Quintora", child);
}

TEST_F(LauncherWindowTest, ClosingHidesAtOnceWhileTheRouterWorkEnds) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to build a network namespace";
  SilentNetwork network;
  ASSERT_TRUE(network.ok());
  GiveGameFiles(folder_.File("game"));
  folder_.Write(launcher::kLauncherSettingsFile, "page = 1\npublic_lobby = false\n");
  const WindowInfo window = StartInNamespace(display_, tools_, folder_.File("launcher"),
                                             elsewhere_.path(), network, &launcher_);
  ASSERT_TRUE(display_.Click(window.id, 960 - 36 - 100, 620 - 30 - 25));  // "Open lobby"
  // The router search runs now ("Asking your router to open port 27360..."); then the close.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The lobby screen keeps the address "10.213.9.1" on one line.
  int width = 0, height = 0;
  display_.Screenshot(window.id, ScreenshotPath("launcher_lobby_address"), &width, &height);
  const auto asked = std::chrono::steady_clock::now();
  launcher_->Terminate(false);
  EXPECT_TRUE(WaitFor([&] { return !display_.Viewable(window.id); }));
  const double hidden =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  // Hidden first, while the mapping's removal still keeps the program running.
  EXPECT_TRUE(launcher_->Running()) << "closed without any router work to wait for";
  std::printf("window hidden %.0f ms after the close request\n", hidden * 1000);
  EXPECT_EQ(launcher_->Wait(20000), 0);
}

TEST_F(LauncherWindowTest, ALongJoinAddressStaysWhole) {
  // The Join page searches the network: in a namespace of the test's own.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to build a network namespace";
  SilentNetwork network;
  ASSERT_TRUE(network.ok());
  const std::string address = std::string(300, 'a') + ".example";
  folder_.Write(launcher::kLauncherSettingsFile, "page = 2\njoin_address = \"" + address + "\"\n");
  const WindowInfo window = StartInNamespace(display_, tools_, folder_.File("launcher"),
                                             elsewhere_.path(), network, &launcher_);
  // Shown, then saved with the next change (the page): still whole.
  ASSERT_TRUE(display_.Key(window.id, "ctrl+Next"));
  ASSERT_TRUE(WaitFor([&] {
    return folder_.Read(launcher::kLauncherSettingsFile).find("page = 3") != std::string::npos;
  }));
  EXPECT_NE(folder_.Read(launcher::kLauncherSettingsFile).find(address), std::string::npos);
}

TEST_F(LauncherWindowTest, InterruptAndTerminateCloseItEvenWhileTheGameRuns) {
  const WindowInfo window = Start();
  ASSERT_TRUE(Shell("kill -INT " + std::to_string(launcher_->Id())));
  EXPECT_EQ(launcher_->Wait(10000), 0);

  GiveGameFiles(folder_.File("game"));
  const WindowInfo again = Start({"QUINTORA_STANDIN_EXIT_AFTER=60"});
  ASSERT_TRUE(display_.Click(again.id, 960 - 36 - 100, 620 - 30 - 25));
  ASSERT_TRUE(WaitFor([&] { return !display_.Viewable(again.id); }));
  ASSERT_TRUE(WaitFor([&] { return GameLog().find("start ") != std::string::npos; }));
  const int group = launcher_->Id();
  launcher_->Terminate(false);
  EXPECT_EQ(launcher_->Wait(10000), 0);
  // The launcher leaves the game running; the game is still in the launcher's process group.
  EXPECT_TRUE(Shell("kill -TERM -" + std::to_string(group)));
  EXPECT_TRUE(WaitFor([&] { return GameLog().find("exit 0") != std::string::npos; }));
}

}  // namespace
}  // namespace launcher_test
