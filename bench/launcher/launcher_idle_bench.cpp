// Processor time of the launcher on a virtual display (software rendering): shown and idle on
// each page and on the lobby screen, minimised, and hidden while the game runs; the time from
// its start to the first drawn frame, from a key press to its drawn result, and from a chat line
// said by a joiner to the line on the host's screen.
// As root the whole run is in a network namespace of its own with only loopback, so that the
// Join page's searches and the lobby reach nothing outside; without root those parts are left
// out.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "netplay/lobby/lobby_client.h"
#include "tests/launcher/desktop.h"
// Last: its macros (None, Bool) clash with names in the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using launcher_test::Shell;
using launcher_test::TempFolder;
using launcher_test::VirtualDisplay;
using launcher_test::WaitFor;
using launcher_test::WindowInfo;
using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// User plus system time of one process (its children not included), or of its main thread
// alone, in seconds.
double CpuSeconds(int pid, bool main_thread) {
  const std::string p = std::to_string(pid);
  std::ifstream in("/proc/" + p + (main_thread ? "/task/" + p : std::string()) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string skip;
  for (int i = 3; i < 14; ++i) fields >> skip;
  double user = 0, system = 0;
  fields >> user >> system;
  return (user + system) / 100.0;  // clock ticks (USER_HZ = 100 on Linux)
}

// Prints the share of one core the process and its main thread used over 10 s.
void PrintCoreShare(const std::string& what, int pid) {
  const double before = CpuSeconds(pid, false), main_before = CpuSeconds(pid, true);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double wall = Since(start);
  std::printf("launcher %s: %.3f of one core over 10 s (main thread %.3f)\n", what.c_str(),
              (CpuSeconds(pid, false) - before) / wall,
              (CpuSeconds(pid, true) - main_before) / wall);
}

class Bench {
 public:
  Bench() {
    for (const char* program : {"launcher", "quintora"}) {
      std::filesystem::copy_file(std::string(QUINTORA_BUILD_BIN) + "/" + program,
                                 folder_.File(program));
    }
    std::filesystem::create_directories(folder_.File("game"));
    for (const char* name : {"default.xex", "data.big", "movies.big", "movies2.big", "music.big"}) {
      std::ofstream(folder_.File("game/") + name) << "x";
    }
  }
  ~Bench() {
    Stop();
    if (x_) XCloseDisplay(x_);
  }

  const VirtualDisplay& display() const { return display_; }
  int pid() const { return launcher_->Id(); }
  const WindowInfo& window() const { return window_; }

  // Starts the launcher on page; the time to its first frame, or a negative one.
  double Start(int page) {
    folder_.Write("launcher.toml",
                  "page = " + std::to_string(page) + "\npublic_lobby = false\nupnp = false\n");
    platform::SpawnOptions options;
    options.working_folder = folder_.path();
    options.environment = {display_.Env(), "QUINTORA_STANDIN_EXIT_AFTER=14",
                           "QUINTORA_DHT_BOOTSTRAP=127.0.0.1:1"};
    options.new_process_group = true;
    const auto started = Clock::now();
    launcher_ = platform::SpawnProcess(folder_.File("launcher"), {}, options, nullptr);
    if (!launcher_) return -1;
    // The first frame is there once the sidebar's red shows at the window's bottom left.
    std::optional<WindowInfo> window;
    const bool drawn = WaitFor([&] {
      window = display_.FindWindow("Quintora");
      return window && display_.Viewable(window->id) && Pixel(100, window->height - 60) != "";
    });
    if (!drawn) return -1;
    window_ = *window;
    return Since(started);
  }

  void Stop() {
    if (!launcher_) return;
    launcher_->Terminate(false);
    if (!launcher_->Wait(15000)) launcher_->Terminate(true);
    launcher_->Wait(5000);
    launcher_.reset();
    WaitFor([&] { return !display_.FindWindow("Quintora"); });
  }

  // The colour at (x, y) of the window as "#RRGGBB", empty while it is black (not drawn).
  std::string Pixel(int x, int y) const {
    auto found = display_.FindWindow("Quintora");
    if (!found) return "";
    auto text = display_.Tool("import -window root -crop 1x1+" + std::to_string(found->x + x) +
                              "+" + std::to_string(found->y + y) + " txt:-");
    if (!text || text->find("#000000") != std::string::npos) return "";
    const size_t hash = text->rfind('#');
    return hash == std::string::npos ? "" : text->substr(hash, 7);
  }

  // The pixels of a box of the window, to compare (read straight from the X server: a look
  // takes about a millisecond).
  std::string Box(int x, int y, int w, int h) {
    if (!x_) x_ = XOpenDisplay(display_.name().c_str());
    if (!x_) return "";
    XImage* image =
        XGetImage(x_, DefaultRootWindow(x_), window_.x + x, window_.y + y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image) return "";
    std::string pixels(image->data, static_cast<size_t>(image->bytes_per_line) * h);
    XDestroyImage(image);
    return pixels;
  }

  // Seconds from the end of act() until the box changes (0: changed by then); negative when it
  // does not within 5 s. Also counts how long one look takes, since that bounds the precision.
  double TimeToChange(int x, int y, int w, int h, const std::function<void()>& act, double* look) {
    const std::string before = Box(x, y, w, h);
    act();
    const auto start = Clock::now();
    int looks = 0;
    while (Since(start) < 5) {
      ++looks;
      if (Box(x, y, w, h) != before) {
        *look = Since(start) / looks;
        return looks == 1 ? 0.0 : Since(start);
      }
    }
    return -1;
  }

 private:
  VirtualDisplay display_;
  TempFolder folder_;
  std::unique_ptr<platform::ChildProcess> launcher_;
  WindowInfo window_;
  Display* x_ = nullptr;
};

void PrintRange(const char* what, std::vector<double> values, double look) {
  if (values.empty()) {
    std::printf("%s: not measured\n", what);
    return;
  }
  std::sort(values.begin(), values.end());
  std::printf("%s: %.0f to %.0f ms over %zu tries (one look at the screen takes ~%.0f ms)\n", what,
              values.front() * 1000, values.back() * 1000, values.size(), look * 1000);
}

// A network of this run's own with only loopback; false without root.
bool OwnNetwork() {
  if (geteuid() != 0 || unshare(CLONE_NEWNET) != 0) return false;
  return Shell("ip link set lo up").has_value();
}

}  // namespace

int main() {
  const bool own_network = OwnNetwork();
  Bench bench;
  if (!bench.display().ok()) {
    std::printf("launcher_idle: skipped, Xvfb is not installed\n");
    return 0;
  }
  if (!own_network) {
    std::printf("launcher_idle: not root: the Join page and the lobby screen are left out\n");
  }

  const char* pages[] = {"Play page", "Host page", "Join page", "Settings page"};
  for (int page = 0; page < 4; ++page) {
    if (page == 2 && !own_network) continue;
    const double first = bench.Start(page);
    if (first < 0) {
      std::printf("launcher_idle: the launcher drew nothing\n");
      return 1;
    }
    if (page == 0) {
      std::printf("launcher start to first drawn frame: %.0f ms (screen polled)\n", first * 1000);
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PrintCoreShare(std::string("visible and idle, ") + pages[page], bench.pid());
    if (page == 0) {
      // Ctrl+Page Down and back: the sidebar's current page moves.
      std::vector<double> keys;
      double look = 0;
      for (int i = 0; i < 6; ++i) {
        const double took = bench.TimeToChange(
            16, 286, 218, 150,
            [&] {
              bench.display().Tool("xdotool key --window " + bench.window().id +
                                   (i % 2 ? " ctrl+Prior" : " ctrl+Next"));
            },
            &look);
        if (took >= 0) keys.push_back(took);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
      PrintRange("key press (once xdotool has returned) to its drawn result", keys, look);
      bench.display().Minimise(bench.window().id);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      PrintCoreShare("minimised", bench.pid());
    }
    bench.Stop();
  }

  if (own_network) {
    // The lobby screen as host, with one joiner that says a line now and then.
    bench.Start(1);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    bench.display().Click(bench.window().id, 960 - 36 - 100, 620 - 30 - 25);  // "Open lobby"
    std::unique_ptr<netplay::LobbyClient> joiner;
    WaitFor([&] {
      std::string error;
      joiner = netplay::ConnectLobby("127.0.0.1", 27360, "Ben", &error);
      return joiner != nullptr;
    });
    if (!joiner) {
      std::printf("launcher_idle: could not join the launcher's lobby\n");
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    PrintCoreShare("visible and idle, lobby screen with a joiner", bench.pid());
    std::vector<double> lines;
    double look = 0;
    for (int i = 0; i < 6; ++i) {
      // The chat box, where each new line shows.
      const double took = bench.TimeToChange(
          290, 330, 620, 150, [&] { joiner->Say("line " + std::to_string(i)); }, &look);
      if (took >= 0) lines.push_back(took);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    PrintRange("a joiner's chat line to the host's screen", lines, look);
    joiner.reset();
    bench.Stop();
  }

  // Again, now pressing Play: the launcher hides while the stand-in game runs for 14 s.
  bench.Start(0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  bench.display().Click(bench.window().id, 824, 565);
  WaitFor([&] { return !bench.display().Viewable(bench.window().id); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  PrintCoreShare("while the game runs", bench.pid());
  bench.Stop();
  return 0;
}
