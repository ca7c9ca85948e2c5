// quintora_net as a user meets it: real processes on a virtual display of the test's own, a
// test host and a joiner on loopback, screenshots, sound captured by SDL's disk audio driver.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "netplay/stream/client.h"
#include "platform/socket.h"
#include "remote/local_pad.h"
#include "tests/lobby/netns.h"
#include "tests/remote/virtual_controller.h"
#include "tests/remote/x_session.h"

namespace remote_test {
namespace {

constexpr char kClosedMessage[] = "Disconnected: host closed the game";
// Bounds for a busy machine (other tests build, encode and run displays at the same time):
// a program starting and its window or box coming up, a program ending, a change on screen.
constexpr int kStartMs = 30000;
constexpr int kEndMs = 15000;
constexpr int kChangeMs = 15000;
// Sound at 48 kHz, 16-bit stereo.
constexpr size_t kSoundBytesPerMs = 48 * 4;

std::string Program() { return std::string(std::getenv("QUINTORA_BIN")) + "/quintora_net"; }

// The loudest sample in the captured sound from byte offset on (S16 stereo as asked for).
int Loudest(const std::string& raw_path, size_t from, size_t* end) {
  const std::string bytes = ReadFile(raw_path);
  *end = bytes.size() & ~size_t{3};
  int loudest = 0;
  for (size_t i = from; i + 1 < *end; i += 2) {
    int16_t s;
    std::memcpy(&s, bytes.data() + i, 2);
    loudest = std::max(loudest, std::abs(int{s}));
  }
  return loudest;
}

// Libraries may add their own lines to stderr (a display driver that found nothing, say).
bool HasLines(const std::string& text, const std::string& lines) {
  return text.rfind(lines, 0) == 0 || text.find("\n" + lines) != std::string::npos;
}

bool Bright(const std::vector<double>& rgb) { return rgb[0] + rgb[1] + rgb[2] > 3 * 80; }
bool Dark(const std::vector<double>& rgb) { return rgb[0] + rgb[1] + rgb[2] < 3 * 60; }
bool Green(const std::vector<double>& rgb) { return rgb[1] > 180 && rgb[0] < 80 && rgb[2] < 80; }

// The statistics overlay: white text on a darkened box in the top left corner.
bool OverlayShown(const Screenshot& s) {
  if (s.width < 400 || s.height < 140) return false;
  int white = 0;
  for (int y = 0; y < 140; ++y) {
    for (int x = 0; x < 400; ++x) {
      const uint8_t* p = &s.rgb[(size_t(y) * s.width + x) * 3];
      white += p[0] > 240 && p[1] > 240 && p[2] > 240;
    }
  }
  return white > 1000 && Dark(s.Mean(0, 0, 400, 140));
}

// A remote player inside the test: its pad is read from a virtual controller through the
// program's own controller code and sent every 8 ms, like join mode does.
class ControllerPlayer {
 public:
  ControllerPlayer(uint16_t port, std::string* error) {
    client_ = netplay::Client::Connect("127.0.0.1", port, "Vic", 3, {}, error);
    if (client_) sender_ = std::thread([this] { Send(); });
  }
  ~ControllerPlayer() {
    stop_ = true;
    if (sender_.joinable()) sender_.join();
  }
  bool ok() const { return client_ != nullptr && controller_.ok(); }
  void HoldA(bool down) {
    std::lock_guard<std::mutex> hold(lock_);
    controller_.Press(SDL_CONTROLLER_BUTTON_A, down);
  }

 private:
  void Send() {
    while (!stop_) {
      netplay::PadState pad;
      {
        std::lock_guard<std::mutex> hold(lock_);
        pad = remote::ReadLocalPad(nullptr);
      }
      client_->SendInput(pad);
      std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
  }

  std::mutex lock_;  // SDL's joystick calls stay on one thread at a time
  VirtualController controller_;
  std::unique_ptr<netplay::Client> client_;
  std::atomic<bool> stop_{false};
  std::thread sender_;
};

class QuintoraNet : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    x_ = std::make_unique<XSession>(&why);
    if (!why.empty()) GTEST_SKIP() << why;
  }

  std::unique_ptr<TestProgram> TestHost(uint16_t port) {
    return x_->Run(Program(), {"--test-host", "--port", std::to_string(port), "--name", "Anna"},
                   {"SDL_AUDIODRIVER=dummy"});
  }

  // Dismisses the one message box on the display with Return; its text is the program's
  // stderr line. A key that comes before the box reads keys is lost, so it is pressed again
  // while the box stays.
  void DismissBox() {
    const auto box = x_->WaitForTitle("Quintora online", kStartMs);
    ASSERT_TRUE(box) << "no message box appeared";
    bool gone = false;
    for (int press = 0; press < 5 && !gone; ++press) {
      x_->Press(*box, "Return");
      gone = WaitUntil([&] { return !x_->Shown(*box); }, 3000);
    }
    ASSERT_TRUE(gone) << "the message box stayed after Return";
  }

  // Waits until the sound captured from *mark on holds only silence for 400 ms; *mark moves past
  // whatever was still loud.
  bool SilenceFollows(const std::string& sound, size_t* mark) {
    return WaitUntil(
        [&] {
          size_t end = 0;
          if (Loudest(sound, *mark, &end) != 0) {
            *mark = end;
            return false;
          }
          return end >= *mark + 400 * kSoundBytesPerMs;
        },
        kChangeMs);
  }

  // Screenshots the window until good holds for one; that one, or nothing. The last one taken
  // is kept under name in the screenshot folder.
  std::optional<Screenshot> ShootUntil(const XWindow& window, const std::string& name,
                                       const std::function<bool(const Screenshot&)>& good) {
    last_shot_.reset();
    const bool held = WaitUntil(
        [&] {
          auto shot = x_->Grab(window);
          if (shot) last_shot_ = std::move(shot);
          return shot && good(*last_shot_);
        },
        kChangeMs);
    if (last_shot_) x_->Save(*last_shot_, ScreenshotFolder() + "/" + name);
    return held ? last_shot_ : std::nullopt;
  }

  // What the last screenshot showed in the four seats' bands, for failure messages.
  std::string LastBands() const {
    if (!last_shot_) return "no screenshot could be taken";
    std::string text = std::to_string(last_shot_->width) + "x" +
                       std::to_string(last_shot_->height) + ", band colours:";
    for (int band = 0; band < 4 && last_shot_->width >= 1280 && last_shot_->height >= 700; ++band) {
      const auto rgb = last_shot_->Mean(20 + 320 * band, 20, 280, 680);
      text += " (" + std::to_string(int(rgb[0])) + "," + std::to_string(int(rgb[1])) + "," +
              std::to_string(int(rgb[2])) + ")";
    }
    return text;
  }

  Watchdog watchdog_{120};  // declared first: it outlives the display and the programs
  std::unique_ptr<XSession> x_;
  std::optional<Screenshot> last_shot_;
};

TEST_F(QuintoraNet, JoinerShowsPictureRosterAndToneUntilHostCloses) {
  const uint16_t port = FreePort();
  auto host = TestHost(port);
  const auto host_window = x_->WaitForTitle("Quintora online - test host", kStartMs);
  ASSERT_TRUE(host_window) << host->Stderr();

  const std::string sound = x_->folder() + "/joiner.raw";
  auto joiner = x_->Run(Program(), {"--name", "Ben", "--join", "127.0.0.1:" + std::to_string(port)},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound});
  auto joined = x_->WaitForTitle("Quintora online - P1:Anna P2:Ben", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();

  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  std::string error;
  auto vic = std::make_unique<ControllerPlayer>(port, &error);
  ASSERT_TRUE(vic->ok()) << error << SDL_GetError();
  joined = x_->WaitForTitle("Quintora online - P1:Anna P2:Ben P4:Vic", kChangeMs);
  ASSERT_TRUE(joined);

  // The joiner shows the host's picture: seats 1, 2 and 4 bright, seat 3 dark.
  ASSERT_TRUE(x_->Raise(*joined));
  auto shot = ShootUntil(*joined, "joiner_roster.png", [](const Screenshot& s) {
    return s.width == 1280 && s.height == 720 && Bright(s.Mean(20, 20, 280, 680)) &&
           Bright(s.Mean(340, 20, 280, 680)) && Dark(s.Mean(660, 20, 280, 680)) &&
           Bright(s.Mean(980, 20, 280, 680));
  });
  ASSERT_TRUE(shot) << "seats 1, 2 and 4 never showed bright with seat 3 dark; " << LastBands();

  // Holding A on the controller: the fourth band turns green and the tone reaches the joiner.
  size_t mark = 0;
  Loudest(sound, 0, &mark);
  vic->HoldA(true);
  EXPECT_TRUE(WaitUntil([&] { return Loudest(sound, mark, &mark) >= 5900; }, kChangeMs));
  shot = ShootUntil(*joined, "joiner_button_held.png",
                    [](const Screenshot& s) { return Green(s.Mean(980, 20, 280, 680)); });
  ASSERT_TRUE(shot) << "seat 4 never turned green; " << LastBands();
  EXPECT_TRUE(Bright(shot->Mean(20, 20, 280, 680)));
  EXPECT_FALSE(Green(shot->Mean(20, 20, 280, 680)));

  // Released: exact silence follows, with no fade.
  vic->HoldA(false);
  EXPECT_TRUE(SilenceFollows(sound, &mark)) << "the tone went on after the release";
  vic.reset();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);

  // Closing the host's window ends the game for the joiner.
  ASSERT_TRUE(x_->Close(*host_window));
  EXPECT_EQ(host->Wait(kEndMs), 0);
  ASSERT_TRUE(WaitUntil([&] { return joiner->Stderr().find(kClosedMessage) != std::string::npos; },
                        kChangeMs))
      << joiner->Stderr();
  // The last picture stays behind the box.
  ASSERT_TRUE(x_->WaitForTitle("Quintora online", kStartMs));
  shot = ShootUntil(*joined, "joiner_after_host_closed.png",
                    [](const Screenshot& s) { return Bright(s.Mean(20, 20, 280, 680)); });
  EXPECT_TRUE(shot) << "the last picture did not stay; " << LastBands();
  EXPECT_TRUE(joiner->Running()) << "the box waits for the player";
  DismissBox();
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
}

TEST_F(QuintoraNet, WaitRetriesUntilALateHostComesUp) {
  const uint16_t port = FreePort();
  auto joiner = x_->Run(Program(),
                        {"--join", "127.0.0.1:" + std::to_string(port), "--wait", "30", "--name",
                         "Ben", "--slot", "3"},
                        // No sound device opens: the joiner runs silent, otherwise the same.
                        {"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_TRUE(
      x_->WaitForTitle("Quintora online - waiting for the host's game to start...", kStartMs));
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_TRUE(joiner->Running());
  auto host = TestHost(port);
  const auto joined = x_->WaitForTitle("Quintora online - P1:Anna P4:Ben", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();
  ASSERT_TRUE(x_->Raise(*joined));
  // The title comes with the roster; the first picture may follow a little later.
  EXPECT_TRUE(ShootUntil(*joined, "joiner_late_host.png",
                         [](const Screenshot& s) { return Bright(s.Mean(980, 20, 280, 680)); }))
      << "seat 4 never showed bright; " << LastBands();

  // The player closes the window: no box, exit 0; the host carries on.
  ASSERT_TRUE(x_->Close(*joined));
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
  EXPECT_EQ(joiner->Stderr().find(kClosedMessage), std::string::npos);
  EXPECT_TRUE(host->Running());
}

// A computer without any H.264 codec (here the built-in ones switched off too) says so instead
// of showing a black window without a word: the test host in its title and on stderr, the joiner
// on stderr. Sound and the roster still work.
TEST_F(QuintoraNet, WithoutACodecBothEndsSaySo) {
  const uint16_t port = FreePort();
  auto host = x_->Run(Program(), {"--test-host", "--port", std::to_string(port)},
                      {"SDL_AUDIODRIVER=dummy", "QUINTORA_H264=none"});
  ASSERT_TRUE(
      x_->WaitForTitle("Quintora online - test host (no H.264 encoder on this computer)", kStartMs))
      << host->Stderr();
  EXPECT_TRUE(HasLines(host->Stderr(), "no H.264 encoder on this computer\n")) << host->Stderr();
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port)},
                        {"SDL_AUDIODRIVER=dummy", "QUINTORA_H264=none"});
  const auto joined = x_->WaitForTitle("Quintora online - P1:Player P2:Player", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();
  EXPECT_TRUE(HasLines(joiner->Stderr(), "no H.264 decoder on this computer\n"))
      << joiner->Stderr();
  // The window, black without pictures, shows the overlay with that line without F3.
  EXPECT_TRUE(ShootUntil(*joined, "joiner_no_decoder.png", OverlayShown));
  ASSERT_TRUE(x_->Close(*joined));
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
}

TEST_F(QuintoraNet, ClosingTheWindowWhileRetryingExitsQuietly) {
  const uint16_t port = FreePort();
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port), "--wait", "30"},
                        {"SDL_AUDIODRIVER=dummy"});
  const auto waiting =
      x_->WaitForTitle("Quintora online - waiting for the host's game to start...", kStartMs);
  ASSERT_TRUE(waiting) << joiner->Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_TRUE(x_->Close(*waiting));
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
  EXPECT_EQ(joiner->Stderr().find("could not connect"), std::string::npos);
}

// A port whose SYNs go unanswered (here a listener whose queue is full, as behind a router that
// does not forward the port): each attempt waits, but the window closes at once meanwhile.
TEST_F(QuintoraNet, ClosingTheWindowDuringASilentAttemptExitsAtOnce) {
  platform::Socket listener =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  ASSERT_TRUE(listener.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0)));
  ASSERT_TRUE(listener.Listen(0));
  const auto address = *listener.LocalAddress();
  std::vector<platform::Socket> fillers;
  for (bool connected = true; connected && fillers.size() < 16;) {
    fillers.push_back(
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream));
    connected = fillers.back().ConnectWithin(address, 300);
  }
  auto joiner =
      x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(address.port()), "--wait", "30"},
              {"SDL_AUDIODRIVER=dummy"});
  const auto waiting =
      x_->WaitForTitle("Quintora online - waiting for the host's game to start...", kStartMs);
  ASSERT_TRUE(waiting) << joiner->Stderr();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // inside the first attempt
  const auto closed = std::chrono::steady_clock::now();
  ASSERT_TRUE(x_->Close(*waiting));
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
  std::printf("closed during a silent attempt: the program ended after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - closed)
                                         .count()));
  EXPECT_EQ(joiner->Stderr().find("could not connect"), std::string::npos);
}

TEST_F(QuintoraNet, StatisticsStartShownWithTheOptionAndF3TogglesThem) {
  const uint16_t port = FreePort();
  auto host = TestHost(port);
  ASSERT_TRUE(x_->WaitForTitle("Quintora online - test host", kStartMs)) << host->Stderr();
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port), "--stats"},
                        {"SDL_AUDIODRIVER=dummy"});
  const auto joined = x_->WaitForTitle("Quintora online - P1:Anna P2:Player", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();
  ASSERT_TRUE(x_->Raise(*joined));
  // Shown with figures once a few pictures came.
  ASSERT_TRUE(ShootUntil(*joined, "joiner_stats_shown.png", OverlayShown))
      << "the overlay never showed; " << LastBands();
  // The figures of a running stream, for people to look at.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  x_->Shoot(*joined, ScreenshotFolder() + "/joiner_stats_figures.png");
  ASSERT_TRUE(x_->Press(*joined, "F3"));
  ASSERT_TRUE(ShootUntil(
      *joined, "joiner_stats_hidden.png",
      [](const Screenshot& s) { return !OverlayShown(s) && Bright(s.Mean(0, 0, 400, 140)); }))
      << "F3 did not hide the overlay; " << LastBands();
  ASSERT_TRUE(x_->Press(*joined, "F3"));
  EXPECT_TRUE(ShootUntil(*joined, "joiner_stats_again.png", OverlayShown))
      << "F3 did not show the overlay again; " << LastBands();
}

// The line to the host goes dead (every packet dropped, inside a network namespace of the
// test's own): the joiner says so within seconds and ends like a closed game.
TEST(QuintoraNetDeadLine, JoinerReportsTheLostConnectionAndExits) {
  if (!netplay::testing::RunInOwnNetworkNamespace()) return;
  Watchdog watchdog(120);
  std::string why;
  XSession x(&why);
  if (!why.empty()) GTEST_SKIP() << why;
  const uint16_t port = FreePort();
  auto host =
      x.Run(Program(), {"--test-host", "--port", std::to_string(port)}, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(x.WaitForTitle("Quintora online - test host", kStartMs)) << host->Stderr();
  auto joiner =
      x.Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port)}, {"SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(x.WaitForTitle("Quintora online - P1:Player P2:Player", kStartMs))
      << joiner->Stderr();
  ASSERT_TRUE(netplay::testing::DropEveryArrivingPacket());
  const auto cut = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitUntil(
      [&] { return joiner->Stderr().find("Disconnected: connection lost") != std::string::npos; },
      kChangeMs))
      << joiner->Stderr();
  std::printf("the joiner reported the dead line after %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - cut)
                                         .count()));
  const auto box = x.WaitForTitle("Quintora online", kStartMs);
  ASSERT_TRUE(box);
  for (int press = 0; press < 5 && x.Shown(*box); ++press) {
    x.Press(*box, "Return");
    WaitUntil([&] { return !x.Shown(*box); }, 3000);
  }
  EXPECT_EQ(joiner->Wait(kEndMs), 0);
}

TEST_F(QuintoraNet, KeyboardCountsOnlyInTheFocusedWindow) {
  const uint16_t port = FreePort();
  auto host = TestHost(port);
  const auto host_window = x_->WaitForTitle("Quintora online - test host", kStartMs);
  ASSERT_TRUE(host_window) << host->Stderr();
  const std::string sound = x_->folder() + "/joiner.raw";
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port)},
                        {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + sound});
  const auto joined = x_->WaitForTitle("Quintora online - P1:Anna P2:Player", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();

  // Z is A: held in the test host's window it plays seat 0, which every client hears.
  size_t mark = 0;
  Loudest(sound, 0, &mark);
  ASSERT_TRUE(x_->Key(*host_window, "keydown", "z"));
  EXPECT_TRUE(WaitUntil([&] { return Loudest(sound, mark, &mark) >= 5900; }, kChangeMs));
  ASSERT_TRUE(x_->Raise(*joined));
  auto shot = ShootUntil(*joined, "joiner_host_key_held.png",
                         [](const Screenshot& s) { return Green(s.Mean(20, 20, 280, 680)); });
  ASSERT_TRUE(shot) << "seat 1 never turned green; " << LastBands();
  EXPECT_FALSE(Green(shot->Mean(340, 20, 280, 680)));

  // Moving the focus to the joiner's window: the host no longer reads the held key, the joiner
  // does, and sends it as seat 1's pad.
  ASSERT_TRUE(x_->Key(*joined, "keydown", "Up"));
  EXPECT_TRUE(ShootUntil(*joined, "joiner_own_key_held.png",
                         [](const Screenshot& s) {
                           return Green(s.Mean(340, 20, 280, 680)) &&
                                  !Green(s.Mean(20, 20, 280, 680));
                         }))
      << "seat 2 never turned green alone; " << LastBands();
  ASSERT_TRUE(x_->Key(*joined, "keyup", "Up"));
  ASSERT_TRUE(x_->Key(*joined, "keyup", "z"));
}

TEST_F(QuintoraNet, PictureIsLetterboxedInAResizedWindow) {
  const uint16_t port = FreePort();
  auto host = TestHost(port);
  ASSERT_TRUE(x_->WaitForTitle("Quintora online - test host", kStartMs)) << host->Stderr();
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port)},
                        {"SDL_AUDIODRIVER=dummy"});
  const auto joined = x_->WaitForTitle("Quintora online - P1:Anna P2:Player", kStartMs);
  ASSERT_TRUE(joined) << joiner->Stderr();
  ASSERT_TRUE(x_->Raise(*joined));
  ASSERT_TRUE(x_->Resize(*joined, 1000, 1000));
  // 1280 x 720 in 1000 x 1000: drawn 1000 x 562 from row 219, black above and below.
  auto black = [](const std::vector<double>& rgb) { return rgb[0] + rgb[1] + rgb[2] == 0; };
  const auto shot = ShootUntil(*joined, "joiner_letterboxed.png", [&](const Screenshot& s) {
    return s.width == 1000 && s.height == 1000 && black(s.Mean(0, 0, 1000, 218)) &&
           black(s.Mean(0, 782, 1000, 218)) && Bright(s.Mean(0, 222, 240, 556));
  });
  ASSERT_TRUE(shot) << "never letterboxed; last screenshot " << LastBands();
  EXPECT_GT(shot->Mean(0, 220, 1000, 1)[1], 15);  // the first picture row
  EXPECT_GT(shot->Mean(0, 780, 1000, 1)[1], 15);  // the last one
}

TEST_F(QuintoraNet, FailuresShowABoxAndExitOne) {
  const uint16_t port = FreePort();
  // Nothing listens and there is no wait: one attempt, then the box.
  auto joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port)},
                        {"SDL_AUDIODRIVER=dummy"});
  DismissBox();
  EXPECT_EQ(joiner->Wait(kEndMs), 1);
  EXPECT_TRUE(HasLines(joiner->Stderr(),
                       "could not connect to 127.0.0.1 (the host may need to forward TCP port " +
                           std::to_string(port) + " on their router)\n"))
      << joiner->Stderr();

  // A negative wait shows the waiting title but makes one attempt only.
  joiner = x_->Run(Program(), {"--join", "127.0.0.1:" + std::to_string(port), "--wait", "-5"},
                   {"SDL_AUDIODRIVER=dummy"});
  EXPECT_TRUE(
      x_->WaitForTitle("Quintora online - waiting for the host's game to start...", kStartMs));
  DismissBox();
  EXPECT_EQ(joiner->Wait(kEndMs), 1);

  // A second test host on a port in use.
  auto host = TestHost(port);
  ASSERT_TRUE(x_->WaitForTitle("Quintora online - test host", kStartMs)) << host->Stderr();
  auto second = TestHost(port);
  DismissBox();
  EXPECT_EQ(second->Wait(kEndMs), 1);
  EXPECT_TRUE(HasLines(second->Stderr(), "could not listen on port " + std::to_string(port) +
                                             " (is another game or lobby using it?)\n"))
      << second->Stderr();
}

TEST_F(QuintoraNet, UnknownHostFailsAtOnceDespiteWait) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace of its own";
  std::string error;
  auto probe = platform::SpawnProcess("/usr/bin/unshare", {"-n", "true"}, {}, &error);
  if (!probe || probe->Wait(10000) != 0) GTEST_SKIP() << "unshare -n does not work here";
  // Inside a fresh network namespace the name look-up fails at once and stays on this machine.
  auto joiner =
      x_->RunInNamespace({"/usr/bin/unshare", "-n", "-m"}, Program(),
                         {"--join", "nowhere.invalid", "--wait", "30"}, {"SDL_AUDIODRIVER=dummy"});
  DismissBox();
  EXPECT_EQ(joiner->Wait(kEndMs), 1);
  EXPECT_TRUE(HasLines(joiner->Stderr(), "could not find nowhere.invalid\n")) << joiner->Stderr();
}

// Without a display the boxes are only their stderr lines.
TEST(QuintoraNetHeadless, UsageAndErrorsExitOne) {
  Watchdog watchdog(120);
  const std::string usage = std::string(
      "quintora_net --join <address>[:port] [--name <name>] [--slot <1-3>] [--wait <seconds>]\n"
      "quintora_net --test-host [--port <port>] [--name <name>]\n"
      "--stats starts join mode with the statistics shown; F3 shows or hides them\n");
  struct Case {
    std::vector<std::string> args;
    std::string stderr_text;
  };
  const Case cases[] = {
      {{}, usage},
      {{"--join"}, usage},
      {{"--join", ""}, usage},
      {{"--slot", "2", "--name", "x"}, usage},
      {{"--test-host", "--port", "70000"}, usage},
      {{"--join", "127.0.0.1:x"}, usage},
      {{"--test-host", "--name", std::string(600, 'n')}, usage},
      // No display: the window cannot open.
      {{"--join", "127.0.0.1"}, "could not open the window: no display\n"},
  };
  ScratchFolder scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
    const std::string err = scratch.path() + "/stderr";
    std::vector<std::string> args = {"-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", err,
                                     Program()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    platform::SpawnOptions options;
    options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_AUDIODRIVER=dummy"};
    options.new_process_group = true;
    std::string error;
    auto child = platform::SpawnProcess("/bin/sh", args, options, &error);
    ASSERT_TRUE(child) << error;
    TestProgram program(std::move(child), err);
    EXPECT_EQ(program.Wait(20000), 1);
    EXPECT_TRUE(HasLines(program.Stderr(), c.stderr_text)) << program.Stderr();
  }
}

}  // namespace
}  // namespace remote_test
