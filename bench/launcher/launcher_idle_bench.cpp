// Processor time of the launcher on a virtual display: shown and idle, minimised, and hidden
// while the game runs; and the time from its start to the first drawn frame.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/launcher/desktop.h"

namespace {

using launcher_test::TempFolder;
using launcher_test::VirtualDisplay;
using launcher_test::WaitFor;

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
void PrintCoreShare(const char* what, int pid) {
  const double before = CpuSeconds(pid, false), main_before = CpuSeconds(pid, true);
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("launcher %s: %.3f of one core over 10 s (main thread %.3f)\n", what,
              (CpuSeconds(pid, false) - before) / wall,
              (CpuSeconds(pid, true) - main_before) / wall);
}

}  // namespace

int main() {
  VirtualDisplay display;
  if (!display.ok()) {
    std::printf("launcher_idle: skipped, Xvfb is not installed\n");
    return 0;
  }
  TempFolder folder;
  for (const char* program : {"launcher", "quintora"}) {
    std::filesystem::copy_file(std::string(QUINTORA_BUILD_BIN) + "/" + program,
                               folder.File(program));
  }
  std::filesystem::create_directories(folder.File("game"));
  for (const char* name : {"default.xex", "data.big", "movies.big", "movies2.big", "music.big"}) {
    std::ofstream(folder.File("game/") + name) << "x";
  }

  platform::SpawnOptions options;
  options.working_folder = folder.path();
  options.environment = {display.Env(), "QUINTORA_STANDIN_EXIT_AFTER=14"};
  options.new_process_group = true;
  const auto started = std::chrono::steady_clock::now();
  auto launcher = platform::SpawnProcess(folder.File("launcher"), {}, options, nullptr);
  if (!launcher) return 1;
  // The first frame is there once the sidebar's red shows at the window's bottom left.
  std::optional<launcher_test::WindowInfo> window;
  bool drawn = WaitFor([&] {
    if (!window) window = display.FindWindow("Quintora");
    if (!window) return false;
    auto pixel = display.Tool("import -window root -crop 1x1+" + std::to_string(window->x + 100) +
                              "+" + std::to_string(window->y + window->height - 60) + " txt:-");
    return pixel && pixel->find("#000000") == std::string::npos;
  });
  const double first_frame =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!drawn) {
    std::printf("launcher_idle: the launcher drew nothing\n");
    launcher->Terminate(true);
    return 1;
  }
  std::printf("launcher start to first drawn frame: %.0f ms (screen polled, ~50 ms steps)\n",
              first_frame * 1000);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  PrintCoreShare("visible and idle", launcher->Id());

  display.Minimise(window->id);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  PrintCoreShare("minimised", launcher->Id());
  launcher->Terminate(false);
  launcher->Wait(10000);

  // Again, now pressing Play: the launcher hides while the stand-in game runs for 14 s.
  launcher = platform::SpawnProcess(folder.File("launcher"), {}, options, nullptr);
  WaitFor([&] {
    window = display.FindWindow("Quintora");
    return window && display.Viewable(window->id);
  });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  display.Tool("xdotool mousemove --window " + window->id + " 824 565 sleep 0.2 click 1");
  WaitFor([&] { return !display.Viewable(window->id); });
  std::this_thread::sleep_for(std::chrono::seconds(1));
  PrintCoreShare("while the game runs", launcher->Id());
  launcher->Terminate(false);
  launcher->Wait(10000);
  return 0;
}
