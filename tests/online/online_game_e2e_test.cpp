// An online game as players meet it, across computers the test makes itself: one network
// namespace per player on a bridge (kept in a namespace of its own), each player with a launcher
// folder of its own (real launcher, stand-in game, real quintora_net) and a virtual display of
// its own, driven with real clicks and keys. Screenshots go to build/test-screens/online.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "launcher/settings/settings.h"
#include "netplay/lobby/join_code.h"
#include "tests/lobby/netns.h"
#include "tests/remote/x_session.h"

namespace {

namespace fs = std::filesystem;
using remote_test::Screenshot;
using remote_test::WaitUntil;
using remote_test::XSession;
using remote_test::XWindow;

constexpr char kHostAddress[] = "10.213.9.1";

bool Ip(const std::vector<std::string>& args) { return netplay::testing::RunTool("ip", args) == 0; }

// A switch namespace holding a bridge, and one namespace per player plugged into it.
class BridgedLan {
 public:
  BridgedLan() : suffix_(netplay::testing::RandomSuffix()), hub_("qos" + suffix_) {
    const std::string bridge = "qob" + suffix_;
    ok_ = Ip({"netns", "add", hub_}) && Ip({"-n", hub_, "link", "add", bridge, "type", "bridge"}) &&
          Ip({"-n", hub_, "link", "set", bridge, "up"});
  }
  ~BridgedLan() {
    for (const std::string& ns : players_) Ip({"netns", "del", ns});
    Ip({"netns", "del", hub_});
  }
  bool ok() const { return ok_; }

  // A player's namespace at 10.213.9.<n>/24; its name, or empty on failure.
  std::string AddPlayer(int n) {
    const std::string ns = "qo" + std::to_string(n) + suffix_;
    const std::string inside = "qi" + std::to_string(n) + suffix_;
    const std::string outside = "qe" + std::to_string(n) + suffix_;
    players_.push_back(ns);
    const bool made =
        Ip({"netns", "add", ns}) &&
        Ip({"-n", hub_, "link", "add", outside, "type", "veth", "peer", "name", inside}) &&
        Ip({"-n", hub_, "link", "set", inside, "netns", ns}) &&
        Ip({"-n", hub_, "link", "set", outside, "master", "qob" + suffix_}) &&
        Ip({"-n", hub_, "link", "set", outside, "up"}) &&
        Ip({"-n", ns, "addr", "add", "10.213.9." + std::to_string(n) + "/24", "dev", inside}) &&
        Ip({"-n", ns, "link", "set", inside, "up"}) && Ip({"-n", ns, "link", "set", "lo", "up"});
    return made ? ns : "";
  }

 private:
  std::string suffix_, hub_;
  std::vector<std::string> players_;
  bool ok_ = false;
};

int Count(const Screenshot& shot, int x, int y, int w, int h,
          const std::function<bool(const uint8_t*)>& match) {
  int n = 0;
  for (int row = y; row < y + h && row < shot.height; ++row) {
    for (int col = x; col < x + w && col < shot.width; ++col) {
      if (match(&shot.rgb[(static_cast<size_t>(row) * shot.width + col) * 3])) ++n;
    }
  }
  return n;
}

bool Greenish(const uint8_t* p) { return p[1] > p[0] + 50 && p[1] > p[2] + 50; }
bool Bluish(const uint8_t* p) { return p[2] > 150 && p[0] < 90; }
bool Reddish(const uint8_t* p) { return p[0] > 150 && p[1] < 90 && p[2] < 90; }
bool DarkRed(const uint8_t* p) { return p[0] > 120 && p[1] < 90 && p[2] < 90; }

// One player: a launcher folder, a display, and the launcher running in the player's namespace.
class Player {
 public:
  Player(std::string name, std::string ns, int page, bool game_files)
      : name_(std::move(name)), ns_(std::move(ns)) {
    std::string why;
    x_ = std::make_unique<XSession>(&why);
    EXPECT_TRUE(why.empty()) << why;
    folder_ = x_->folder() + "/" + name_;
    fs::create_directories(folder_);
    const std::string bin = std::getenv("QUINTORA_BIN");
    for (const char* program : {"launcher", "quintora", "quintora_net"}) {
      fs::copy_file(bin + "/" + program, folder_ + "/" + program);
    }
    if (game_files) {
      fs::create_directories(folder_ + "/game");
      for (const char* file :
           {"default.xex", "data.big", "movies.big", "movies2.big", "music.big"}) {
        std::ofstream(folder_ + "/game/" + file) << "x";
      }
    }
    launcher::Settings settings;
    settings.net_name = name_;
    settings.page = page;
    settings.fullscreen = false;
    EXPECT_TRUE(launcher::WriteSettings(settings, folder_));
  }

  bool Start(const std::vector<std::string>& environment = {}) {
    std::vector<std::string> env = {"QUINTORA_SCALE=1", "SDL_AUDIODRIVER=dummy"};
    env.insert(env.end(), environment.begin(), environment.end());
    launcher_ = x_->RunInNamespace({platform::FindOnPath("ip"), "netns", "exec", ns_},
                                   folder_ + "/launcher", {}, env);
    auto window = x_->WaitForTitle("Quintora", 15000);
    if (!window) return false;
    window_ = *window;
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // first frames
    return true;
  }

  const std::string& name() const { return name_; }
  XSession& x() { return *x_; }
  const XWindow& window() const { return window_; }
  std::string GameLog() const { return remote_test::ReadFile(folder_ + "/logs/quintora.log"); }
  std::string LauncherErrors() const { return launcher_ ? launcher_->Stderr() : ""; }

  bool Click(int x, int y) {
    return Xdo({"mousemove", "--window", Id(), std::to_string(x), std::to_string(y), "sleep", "0.2",
                "click", "1"}) &&
           Pause(300);
  }
  // The launcher's toolkit samples keys once a frame, so each key is held for a few frames.
  // The mouse wheel down over (x, y), as far as it goes.
  bool ScrollDown(int x, int y) {
    return Xdo({"mousemove", "--window", Id(), std::to_string(x), std::to_string(y), "click",
                "--repeat", "8", "--delay", "30", "5"}) &&
           Pause(300);
  }
  bool Key(const std::string& key) {
    return Xdo({"windowfocus", "--sync", Id(), "keydown", key, "sleep", "0.1", "keyup", key}) &&
           Pause(300);
  }
  bool Type(const std::string& text) {
    return Xdo({"windowfocus", "--sync", Id(), "type", "--delay", "40", text}) && Pause(300);
  }
  bool Viewable() {
    std::optional<std::string> info = Run({"xwininfo", "-id", Id()});
    return info && info->find("IsViewable") != std::string::npos;
  }
  // Saves build/test-screens/online/<step>.png and returns the picture.
  Screenshot Shot(const std::string& step) {
    const std::string folder = remote_test::ScreenshotFolder() + "/online";
    fs::create_directories(folder);
    return x_->Shoot(window_, folder + "/" + step + ".png").value_or(Screenshot{});
  }
  Screenshot ShotOf(const XWindow& window, const std::string& step) {
    const std::string folder = remote_test::ScreenshotFolder() + "/online";
    return x_->Shoot(window, folder + "/" + step + ".png").value_or(Screenshot{});
  }

  // The argument vectors of this player's running programs named program.
  std::vector<std::string> RunningArguments(const std::string& program) {
    std::vector<std::string> found;
    const std::string exe = fs::weakly_canonical(folder_ + "/" + program).string();
    for (const auto& entry : fs::directory_iterator("/proc")) {
      std::error_code error;
      if (fs::read_symlink(entry.path() / "exe", error).string() != exe) continue;
      std::string line = remote_test::ReadFile((entry.path() / "cmdline").string());
      for (char& c : line) {
        if (c == '\0') c = ' ';
      }
      found.push_back(line);
    }
    return found;
  }

  void Quit() {
    if (!launcher_) return;
    x_->Close(window_);
    EXPECT_EQ(launcher_->Wait(15000), 0) << name_;
  }

 private:
  std::string Id() const { return std::to_string(window_.id); }
  static bool Pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  bool Xdo(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return Run(args).has_value();
  }
  std::optional<std::string> Run(const std::vector<std::string>& command) {
    const std::string out = x_->folder() + "/tool-out";
    std::vector<std::string> args = {"-c", "f=$1; shift; exec \"$@\" >\"$f\" 2>/dev/null", "sh",
                                     out};
    args.insert(args.end(), command.begin(), command.end());
    platform::SpawnOptions options;
    options.environment = {"DISPLAY=" + x_->display()};
    auto child = platform::SpawnProcess("/bin/sh", args, options, nullptr);
    if (!child) return std::nullopt;
    const auto code = child->Wait(20000);
    if (!code) child->Terminate(true);
    if (code != 0) return std::nullopt;
    return remote_test::ReadFile(out);
  }

  std::string name_, ns_, folder_;
  std::unique_ptr<XSession> x_;
  std::unique_ptr<remote_test::TestProgram> launcher_;
  XWindow window_;
};

// Places in the 960 x 620 window.
constexpr int kMainButtonX = 824, kMainButtonY = 565;  // Open lobby, Start game, Ready
constexpr int kNetworkTabX = 480, kNetworkTabY = 145;
constexpr int kFirstRowJoinX = 866, kFirstRowJoinY = 199;
constexpr int kChatInputX = 560, kChatInputY = 510;
constexpr int kRemoveX = 540;  // seats 1..3, on the host's screen
int SeatY(int seat) { return 153 + 41 * seat; }

// Seat badge colours, from a strip left of the "P" label.
bool SeatShows(const Screenshot& shot, int seat,
               const std::function<bool(const uint8_t*)>& colour) {
  return Count(shot, 288, SeatY(seat) - 10, 5, 20, colour) > 80;
}
bool SeatReady(const Screenshot& shot, int seat) {
  return Count(shot, 330, SeatY(seat) - 9, 170, 18, Greenish) > 20;
}
bool SeatOpen(const Screenshot& shot, int seat) {
  return Count(shot, 288, SeatY(seat) - 10, 5, 20,
               [](const uint8_t* p) { return p[0] > 170 && p[0] < 210 && p[2] > 150; }) > 80;
}

TEST(OnlineGame, HostAndTwoJoinersPlayAcrossTheNetworkAndALateJoinerWatches) {
  if (!netplay::testing::CanMakeNamespaces()) {
    GTEST_SKIP() << "needs root to make network namespaces";
  }
  if (platform::FindOnPath("Xvfb").empty() || platform::FindOnPath("xdotool").empty()) {
    GTEST_SKIP() << "needs Xvfb and xdotool";
  }
  BridgedLan lan;
  ASSERT_TRUE(lan.ok());
  Player ana("Ana", lan.AddPlayer(1), 1, true);
  Player ben("Ben", lan.AddPlayer(2), 2, false);
  Player cy("Cy", lan.AddPlayer(3), 2, false);
  Player dee("Dee", lan.AddPlayer(4), 2, false);
  ASSERT_TRUE(ana.Start({"QUINTORA_STANDIN_EXIT_CODE=3"})) << ana.LauncherErrors();
  for (Player* joiner : {&ben, &cy, &dee}) ASSERT_TRUE(joiner->Start()) << joiner->name();

  // Ben looks at the local network before the lobby exists; the search keeps repeating.
  ASSERT_TRUE(ben.Click(kNetworkTabX, kNetworkTabY));
  ben.Shot("01_ben_join_page_looking");

  // 1. Ana opens her lobby from the Host page.
  ana.Shot("01_ana_host_page");
  ASSERT_TRUE(ana.Click(kMainButtonX, kMainButtonY));
  ASSERT_TRUE(
      WaitUntil([&] { return SeatShows(ana.Shot("02_ana_lobby_open"), 0, Reddish); }, 10000));

  // 2. Ben finds it on the network and joins from its row.
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Count(ben.Shot("02_ben_found_lobby"), kFirstRowJoinX - 40, kFirstRowJoinY - 12, 80,
                     24, [](const uint8_t* p) { return p[0] < 80; }) > 20;  // the "Join" label
      },
      15000));
  ASSERT_TRUE(ben.Click(kFirstRowJoinX, kFirstRowJoinY));
  ASSERT_TRUE(
      WaitUntil([&] { return SeatShows(ana.Shot("03_ana_ben_joined"), 1, Bluish); }, 10000));
  ASSERT_TRUE(WaitUntil([&] { return SeatShows(ben.Shot("03_ben_in_lobby"), 1, Bluish); }, 10000));

  // Cy types the host's join code and presses Enter.
  const std::string code = netplay::MakeJoinCode(kHostAddress, 27360);
  ASSERT_TRUE(cy.Click(555, 390));
  ASSERT_TRUE(cy.Type(code));
  cy.Shot("03_cy_code_typed");
  ASSERT_TRUE(cy.Key("Return"));
  ASSERT_TRUE(
      WaitUntil([&] { return SeatShows(ana.Shot("04_ana_cy_joined"), 2, Greenish); }, 10000));

  // 3. Both get ready; chat goes both ways and shows on every screen in the seat's colours.
  for (Player* joiner : {&ben, &cy}) ASSERT_TRUE(joiner->Click(kMainButtonX, kMainButtonY));
  ASSERT_TRUE(WaitUntil(
      [&] {
        const Screenshot shot = ana.Shot("05_ana_both_ready");
        return SeatReady(shot, 1) && SeatReady(shot, 2);
      },
      10000));
  ASSERT_TRUE(ben.Click(kChatInputX, kChatInputY));
  ASSERT_TRUE(ben.Type("hello from Ben"));
  ASSERT_TRUE(ben.Key("Return"));
  ASSERT_TRUE(ana.Click(kChatInputX, kChatInputY));
  ASSERT_TRUE(ana.Type("welcome both"));
  ASSERT_TRUE(ana.Key("Return"));
  for (Player* player : {&ana, &ben, &cy}) {
    // Ben's name in blue and Ana's in red inside the chat box.
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Screenshot shot = player->Shot("06_" + player->name() + "_chat");
          return Count(shot, 290, 330, 120, 150, Bluish) > 15 &&
                 Count(shot, 290, 330, 120, 150, Reddish) > 15;
        },
        10000))
        << player->name();
  }

  // Ana removes Cy; Cy sees why and joins again with the code still in the field.
  ASSERT_TRUE(ana.Click(kRemoveX, SeatY(2)));
  ASSERT_TRUE(WaitUntil([&] { return SeatOpen(ana.Shot("07_ana_removed_cy"), 2); }, 10000));
  ASSERT_TRUE(WaitUntil(
      [&] { return Count(cy.Shot("07_cy_removed_notice"), 286, 30, 620, 26, DarkRed) > 200; },
      10000));
  ASSERT_TRUE(cy.Click(555, 446));  // the code field, below the notice
  ASSERT_TRUE(cy.Key("Return"));
  ASSERT_TRUE(WaitUntil([&] { return SeatShows(ana.Shot("08_ana_cy_back"), 2, Greenish); }, 10000));
  ASSERT_TRUE(cy.Click(kMainButtonX, kMainButtonY));
  ASSERT_TRUE(WaitUntil([&] { return SeatReady(ana.Shot("08_ana_all_ready"), 2); }, 10000));

  // 4. Ana starts: the game runs as host, each joiner's launcher starts quintora_net.
  ASSERT_TRUE(ana.Click(kMainButtonX, kMainButtonY));
  ASSERT_TRUE(WaitUntil(
      [&] { return ana.GameLog().find("hosting on port 27360") != std::string::npos; }, 10000))
      << ana.GameLog();
  EXPECT_NE(ana.GameLog().find("start argv=[\"--net_host\",\"--net_lobby=Ana's game\"]"),
            std::string::npos)
      << ana.GameLog();
  EXPECT_TRUE(WaitUntil([&] { return !ana.Viewable(); }, 5000)) << "the host's launcher hides";
  const std::string roster = "Quintora online - P1:Ana P2:Ben P3:Cy";
  std::optional<XWindow> ben_client, cy_client;
  ben_client = ben.x().WaitForTitle(roster, 20000);
  cy_client = cy.x().WaitForTitle(roster, 20000);
  ASSERT_TRUE(ben_client && cy_client);
  EXPECT_FALSE(ben.Viewable());
  const auto ben_args = ben.RunningArguments("quintora_net");
  ASSERT_EQ(ben_args.size(), 1u);
  EXPECT_NE(
      ben_args[0].find(std::string("--join ") + kHostAddress + " --name Ben --slot 1 --wait 90"),
      std::string::npos)
      << ben_args[0];
  const auto cy_args = cy.RunningArguments("quintora_net");
  ASSERT_EQ(cy_args.size(), 1u);
  EXPECT_NE(cy_args[0].find("--name Cy --slot 2 --wait 90"), std::string::npos) << cy_args[0];
  for (auto [player, client] : {std::pair{&ben, *ben_client}, std::pair{&cy, *cy_client}}) {
    // The window is black until the first picture has come and been decoded.
    EXPECT_TRUE(WaitUntil(
        [&] {
          const Screenshot picture = player->ShotOf(client, "09_" + player->name() + "_playing");
          if (picture.width == 0) return false;
          const auto mean = picture.Mean(0, 0, picture.width, picture.height);
          return mean[0] + mean[1] + mean[2] > 150;
        },
        10000))
        << player->name() << " sees no picture";
  }

  // 6. Dee tries to join the running game by address: refused "in game", she watches at once.
  // A port of 0 is refused in red first; the field is then typed again.
  ASSERT_TRUE(dee.Click(555, 390));
  ASSERT_TRUE(dee.Type(std::string(kHostAddress) + ":0"));
  ASSERT_TRUE(dee.Key("Return"));
  // A busy computer's launcher can be some frames behind the keys it was sent.
  EXPECT_TRUE(WaitUntil(
      [&] { return Count(dee.Shot("10_dee_refused_address"), 286, 405, 400, 22, DarkRed) > 100; },
      10000));
  ASSERT_TRUE(dee.Click(555, 390));  // Enter left the field
  ASSERT_TRUE(dee.Key("ctrl+a"));
  ASSERT_TRUE(dee.Type(kHostAddress));
  ASSERT_TRUE(dee.Key("Return"));
  const auto dee_client = dee.x().WaitForTitle(roster + " P4:Dee", 20000);
  ASSERT_TRUE(dee_client);
  const auto dee_args = dee.RunningArguments("quintora_net");
  ASSERT_EQ(dee_args.size(), 1u);
  EXPECT_EQ(dee_args[0].find("--slot"), std::string::npos) << dee_args[0];
  EXPECT_EQ(dee_args[0].find("--wait"), std::string::npos) << dee_args[0];
  dee.ShotOf(*dee_client, "10_dee_watching");

  // 5. The game ends with code 3: each client says so and ends, every launcher comes back, and
  // the host's shows the code.
  const auto game = ana.x().WaitForTitle("Quintora (stand-in)", 20000);
  ASSERT_TRUE(game) << "the game's log:\n"
                    << ana.GameLog() << "launcher:\n"
                    << ana.LauncherErrors();
  ana.ShotOf(*game, "11_ana_game_window");
  ASSERT_TRUE(ana.x().Close(*game));
  for (Player* joiner : {&ben, &cy, &dee}) {
    const auto box = joiner->x().WaitForTitle("Quintora online", 15000);
    ASSERT_TRUE(box) << joiner->name();
    joiner->ShotOf(*box, "12_" + joiner->name() + "_game_ended_box");
    ASSERT_TRUE(joiner->x().Press(*box, "Return"));
  }
  for (Player* player : {&ana, &ben, &cy, &dee}) {
    EXPECT_TRUE(WaitUntil([&] { return player->Viewable(); }, 15000)) << player->name();
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_NE(ana.GameLog().find("exit 3"), std::string::npos);
  EXPECT_TRUE(WaitUntil(
      [&] { return Count(ana.Shot("13_ana_back_with_notice"), 286, 30, 620, 26, DarkRed) > 200; },
      10000));
  for (Player* joiner : {&ben, &cy, &dee}) {
    // A client that ended with 0 leaves no notice.
    EXPECT_LT(Count(joiner->Shot("13_" + joiner->name() + "_back"), 286, 30, 620, 26, DarkRed), 50)
        << joiner->name();
    EXPECT_TRUE(joiner->RunningArguments("quintora_net").empty());
  }

  // The lobby opens again after the game; when Ana leaves it, Ben is told it closed.
  ASSERT_TRUE(ana.Click(kMainButtonX, kMainButtonY));
  ASSERT_TRUE(
      WaitUntil([&] { return SeatShows(ana.Shot("14_ana_lobby_again"), 0, Reddish); }, 10000));
  ASSERT_TRUE(WaitUntil(
      [&] {
        return Count(ben.Shot("14_ben_found_again"), kFirstRowJoinX - 40, kFirstRowJoinY - 12, 80,
                     24, [](const uint8_t* p) { return p[0] < 80; }) > 20;
      },
      15000));
  ASSERT_TRUE(ben.Click(kFirstRowJoinX, kFirstRowJoinY));
  ASSERT_TRUE(WaitUntil([&] { return SeatShows(ana.Shot("15_ana_ben_again"), 1, Bluish); }, 10000));
  ASSERT_TRUE(ana.Click(360, 565));  // "Leave lobby"
  EXPECT_TRUE(WaitUntil(
      [&] { return Count(ben.Shot("16_ben_lobby_closed"), 286, 30, 620, 26, DarkRed) > 200; },
      10000));
  EXPECT_LT(Count(ana.Shot("16_ana_left"), 286, 30, 620, 26, DarkRed), 50);

  for (Player* player : {&ana, &ben, &cy, &dee}) player->Quit();
}

}  // namespace

// A home network whose router (the real miniupnpd) has UPnP off and NAT-PMP/PCP on, with a
// global IPv6 prefix (the PC is 2a02:77::10); the PC's namespace is pc().
class RouterWithoutUpnp {
 public:
  RouterWithoutUpnp()
      : prefix_("qr" + netplay::testing::RandomSuffix().substr(0, 6)),
        folder_((fs::temp_directory_path() / ("quintora-router-" + prefix_)).string()) {
    ok_ = Script({"up"});
  }
  ~RouterWithoutUpnp() {
    Script({"down"});
    fs::remove_all(folder_);
  }
  bool ok() const { return ok_; }
  std::string pc() const { return prefix_ + "pc"; }
  // The daemon's forwarding rules.
  std::string Rules() {
    const std::string out = folder_ + "/rules.txt";
    Script({"rules", out});
    return remote_test::ReadFile(out);
  }

 private:
  bool Script(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {std::string(std::getenv("QUINTORA_SOURCE")) +
                                     "/tests/upnp/router_netns.sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::SpawnOptions options;
    options.environment = {"P=" + prefix_, "DIR=" + folder_, "UPNP=no", "NATPMP=yes", "IPV6=yes"};
    auto child = platform::SpawnProcess("/bin/bash", argv, options, nullptr);
    if (!child) return false;
    const std::optional<int> code = child->Wait(60000);
    if (!code) child->Terminate(true);
    return code == 0;
  }

  std::string prefix_, folder_;
  bool ok_ = false;
};

TEST(OnlineGame, HostBehindARouterWithoutUpnpGetsThePortByPcpAndGivesItBack) {
  if (!netplay::testing::CanMakeNamespaces()) {
    GTEST_SKIP() << "needs root to make network namespaces";
  }
  if (platform::FindOnPath("Xvfb").empty() || platform::FindOnPath("xdotool").empty() ||
      !fs::exists("/usr/sbin/miniupnpd")) {
    GTEST_SKIP() << "needs Xvfb, xdotool and miniupnpd";
  }
  RouterWithoutUpnp router;
  ASSERT_TRUE(router.ok());
  Player ana("Ana", router.pc(), 1, true);
  ASSERT_TRUE(ana.Start()) << ana.LauncherErrors();
  // A rule of the daemon's for port 27360 to the PC's IPv4 or IPv6 address.
  const auto forwards = [&](const std::string& to) {
    const std::string rules = router.Rules();
    for (size_t at = rules.find("dport 27360 "); at != std::string::npos;
         at = rules.find("dport 27360 ", at + 1)) {
      if (rules.find(to, at) < rules.find('\n', at)) return true;
    }
    return false;
  };
  const std::string v4 = "0xc0a84d0a", v6 = "0x2a020077000000000000000000000010";
  ASSERT_FALSE(forwards(v4));

  ASSERT_TRUE(ana.Click(kMainButtonX, kMainButtonY));  // "Open lobby"
  ASSERT_TRUE(WaitUntil([&] { return forwards(v4) && forwards(v6); }, 20000)) << router.Rules();
  // The screen has the result once the job is collected: the muted line names PCP, and the
  // IPv6 address is offered.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ana.Shot("20_ana_lobby_port_by_pcp");

  // The IPv6 line makes the lobby taller than the window: its column scrolls to the footer.
  ASSERT_TRUE(ana.ScrollDown(600, 300));
  ana.Shot("20_ana_lobby_scrolled_to_its_footer");
  ASSERT_TRUE(ana.Click(360, 560));  // "Leave lobby": removed by PCP, as UPnP is off
  EXPECT_TRUE(WaitUntil([&] { return !forwards(v4) && !forwards(v6); }, 15000)) << router.Rules();
  ana.Shot("21_ana_left_the_lobby");
  ana.Quit();
}
