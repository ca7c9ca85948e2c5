// A virtual X display for window tests and benchmarks, and the tools that look at it and type
// into it as a user would (xwininfo, xdotool, xprop, ImageMagick's import).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/process.h"
#include "tests/launcher/temp_folder.h"
#include "tests/remote/free_display.h"

namespace launcher_test {

struct WindowInfo {
  std::string id;
  int width = 0, height = 0, x = 0, y = 0;
};

// Runs a command line through sh with its output in a file; the output, or nothing on failure.
inline std::optional<std::string> Shell(const std::string& command) {
  TempFolder scratch;
  const std::string out = scratch.File("out");
  auto child =
      platform::SpawnProcess("/bin/sh", {"-c", command + " >'" + out + "' 2>&1"}, {}, nullptr);
  if (!child) return std::nullopt;
  const auto code = child->Wait(30000);
  if (!code) child->Terminate(true);
  if (code != 0) return std::nullopt;
  return TempFolder::ReadFile(out);
}

// Polls check every 50 ms until it holds or seconds pass (only to end a hang).
template <typename Check>
bool WaitFor(Check check, double seconds = 20) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (check()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return check();
}

class VirtualDisplay {
 public:
  VirtualDisplay() {
    if (platform::FindOnPath("Xvfb").empty()) return;
    free_display::StartOnFreeNumber([&](int number) { return StartServer(number); });
  }
  ~VirtualDisplay() {
    if (server_) {
      server_->Terminate(false);
      if (!server_->Wait(5000)) server_->Terminate(true);
      server_->Wait(5000);
    }
  }

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }
  // Holds a link to the display's socket file, for programs in other network namespaces
  // (free_display::kThroughLink).
  std::string SocketFolder() const { return folder_.File("x11-unix"); }
  std::string Env() const { return "DISPLAY=" + name_; }

  // Runs an X tool against this display.
  std::optional<std::string> Tool(const std::string& command) const {
    return Shell("DISPLAY=" + name_ + " " + command);
  }

  // The top-level window with exactly this title, mapped or not.
  std::optional<WindowInfo> FindWindow(const std::string& title) const {
    auto tree = Tool("xwininfo -root -children");
    if (!tree) return std::nullopt;
    const std::regex line("(0x[0-9a-f]+) \"" + title + "\":.* (\\d+)x(\\d+)\\+(-?\\d+)\\+(-?\\d+)");
    std::smatch m;
    if (!std::regex_search(*tree, m, line)) return std::nullopt;
    return WindowInfo{m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
  }

  bool Viewable(const std::string& id) const {
    auto info = Tool("xwininfo -id " + id);
    return info && info->find("IsViewable") != std::string::npos;
  }

  // Marks the window minimised the way a window manager does when the player minimises it.
  bool Minimise(const std::string& id) const {
    return Tool("xprop -id " + id + " -f _NET_WM_STATE 32a -set _NET_WM_STATE _NET_WM_STATE_HIDDEN")
        .has_value();
  }

  bool Key(const std::string& id, const std::string& keys) const {
    return Tool("xdotool windowfocus --sync " + id + " key --delay 60 " + keys).has_value();
  }

  // Moves the pointer to (x, y) inside the window and clicks the left button.
  bool Click(const std::string& id, int x, int y) const {
    return Tool("xdotool mousemove --window " + id + " " + std::to_string(x) + " " +
                std::to_string(y) + " sleep 0.2 click 1")
        .has_value();
  }

  // Saves the window's picture as PNG (to look at) and returns its pixels as RGB rows.
  std::vector<uint8_t> Screenshot(const std::string& id, const std::string& png, int* width,
                                  int* height) const {
    std::filesystem::create_directories(std::filesystem::path(png).parent_path());
    const std::string ppm = folder_.File("shot.ppm");
    if (!Tool("import -window " + id + " '" + png + "' && convert '" + png + "' '" + ppm + "'")) {
      return {};
    }
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> *width >> *height >> max;
    in.get();
    std::vector<uint8_t> rgb(static_cast<size_t>(*width) * *height * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (magic != "P6" || max != 255 || !in) return {};
    return rgb;
  }

  // Starts program on this display in a process group of its own, then waits for its window
  // titled title to show and its first frames to draw.
  WindowInfo StartWindowed(const std::string& program, platform::SpawnOptions options,
                           const std::string& title,
                           std::unique_ptr<platform::ChildProcess>* child) const {
    options.environment.push_back(Env());
    options.new_process_group = true;
    std::string error;
    *child = platform::SpawnProcess(program, {}, options, &error);
    EXPECT_TRUE(*child) << error;
    std::optional<WindowInfo> window;
    EXPECT_TRUE(WaitFor([&] {
      window = FindWindow(title);
      return window && Viewable(window->id);
    })) << "no window titled "
        << title;
    // Give it the keyboard now: SDL reports a focus change up to 200 ms late, and Dear ImGui
    // drops the keys held when it hears of one, which would swallow a test's first key.
    if (window) Tool("xdotool windowfocus --sync " + window->id);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    return window.value_or(WindowInfo{});
  }

  // Fraction of the pixels in a box of the window for which is_colour(r, g, b) holds, with the
  // screenshot saved as png; -1 without a screenshot.
  template <typename IsColour>
  double ColourShare(const std::string& id, const std::string& png, int x, int y, int w, int h,
                     IsColour is_colour) const {
    int width = 0, height = 0;
    const auto rgb = Screenshot(id, png, &width, &height);
    if (rgb.empty()) return -1;
    int found = 0;
    for (int row = y; row < y + h && row < height; ++row) {
      for (int col = x; col < x + w && col < width; ++col) {
        const uint8_t* p = &rgb[(static_cast<size_t>(row) * width + col) * 3];
        if (is_colour(p[0], p[1], p[2])) ++found;
      }
    }
    return static_cast<double>(found) / (w * h);
  }

 private:
  // Xvfb on display :number, reachable through the link; false when it did not come up there.
  bool StartServer(int number) {
    const std::string number_file = folder_.File("display");
    std::filesystem::remove(number_file);
    // -displayfd only says when the server is ready. -noreset keeps what a test set on the
    // server (resources) between its clients.
    server_ = platform::SpawnProcess(
        "/bin/sh",
        {"-c",
         "exec Xvfb \":$1\" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset "
         "3>\"$0\" 2>/dev/null",
         number_file, std::to_string(number)},
        {}, nullptr);
    if (!server_) return false;
    WaitFor([&] {
      return TempFolder::ReadFile(number_file).find('\n') != std::string::npos ||
             !server_->Running();
    });
    if (server_->Running() && free_display::LinkSocketFile(number, SocketFolder(), server_->Id())) {
      name_ = ":" + std::to_string(number);
      return true;
    }
    server_->Terminate(true);
    server_->Wait(5000);
    server_.reset();
    return false;
  }

  TempFolder folder_;
  std::unique_ptr<platform::ChildProcess> server_;
  std::string name_;
};

// Where window tests leave their screenshots: build/test-screens.
inline std::string ScreenshotPath(const std::string& name) {
  return std::string(std::getenv("QUINTORA_BIN")) + "/../test-screens/" + name + ".png";
}

}  // namespace launcher_test
