// Real windowed programs on a virtual X display of the test's own: Xvfb on a display number no
// other server holds, programs in process groups of their own with stderr kept (also in other
// network namespaces), windows found by title, closed as a user would (WM_DELETE_WINDOW), keys
// pressed and screenshots taken. Every child ends with the test process, however that ends.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.h"

struct _XDisplay;  // Xlib's Display

namespace remote_test {

struct XWindow {
  unsigned long id = 0;
  std::string title;
};

// A picture read back from the screen, 8-bit RGB rows.
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  // Mean of each channel over a rectangle.
  std::vector<double> Mean(int x, int y, int w, int h) const;
};

class TestProgram {
 public:
  TestProgram(std::unique_ptr<platform::ChildProcess> child, std::string stderr_path);
  ~TestProgram();  // ends the whole process group if it still runs
  std::optional<int> Wait(int timeout_ms) { return child_->Wait(timeout_ms); }
  bool Running() { return child_->Running(); }
  std::string Stderr() const;

 private:
  std::unique_ptr<platform::ChildProcess> child_;
  std::string stderr_path_;
};

// A scratch folder removed at the end.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Ends the test process with a message, and every program it started, when the test has not
// finished within the given time: a hang fails in seconds instead of at the runner's limit.
class Watchdog {
 public:
  explicit Watchdog(int seconds);
  ~Watchdog();

 private:
  std::mutex lock_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

class XSession {
 public:
  // Empty why_not when the display runs.
  explicit XSession(std::string* why_not);
  ~XSession();
  const std::string& display() const { return display_; }
  const std::string& folder() const { return scratch_.path(); }

  // Runs program with DISPLAY set to this display plus the extra environment entries.
  std::unique_ptr<TestProgram> Run(const std::string& program,
                                   const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment = {});
  // Run, inside the network namespace that the command enter (program first) starts it in, with
  // a mount namespace of its own too (ip netns exec NAME, unshare -n -m): there the program
  // reaches the display through a link to its socket file, so another X server that takes over
  // /tmp/.X11-unix/X<n> meanwhile cannot take its windows. As root.
  std::unique_ptr<TestProgram> RunInNamespace(const std::vector<std::string>& enter,
                                              const std::string& program,
                                              const std::vector<std::string>& arguments,
                                              const std::vector<std::string>& environment = {});
  // The windows shown on the screen; one that is made but not mapped yet does not count.
  std::vector<XWindow> Windows();
  bool Shown(const XWindow& window);
  // The first window whose title matches, waiting up to timeout_ms.
  std::optional<XWindow> WaitForWindow(const std::function<bool(const std::string&)>& match,
                                       int timeout_ms);
  std::optional<XWindow> WaitForTitle(const std::string& title, int timeout_ms);
  // WM_DELETE_WINDOW, as the window manager sends it; false when the window is gone.
  bool Close(const XWindow& window);
  // Focuses the window, then runs xdotool's key, keydown or keyup with the key.
  bool Key(const XWindow& window, const std::string& action, const std::string& key);
  bool Press(const XWindow& window, const std::string& key) { return Key(window, "key", key); }
  bool Resize(const XWindow& window, int width, int height);
  bool Raise(const XWindow& window);
  // What the window shows now, as on the screen (a window on top of it shows too).
  std::optional<Screenshot> Grab(const XWindow& window);
  // Keeps a screenshot as a PNG for people to look at.
  bool Save(const Screenshot& shot, const std::string& png_path);
  // Grab and Save in one: the pixels, also kept at png_path.
  std::optional<Screenshot> Shoot(const XWindow& window, const std::string& png_path);

 private:
  // Xvfb on display :number; false (with why_not) when it did not come up there.
  bool StartServer(const std::string& xvfb, int number, std::string* why_not);
  // Runs a helper tool to its end; its stdout when it succeeded.
  std::optional<std::string> Tool(const std::vector<std::string>& command);

  ScratchFolder scratch_;
  std::unique_ptr<platform::ChildProcess> xvfb_;
  std::string display_;
  std::string socket_folder_;  // holds the link to the display's socket file
  ::_XDisplay* connection_ = nullptr;
  int runs_ = 0;
};

// Repeats check every 50 ms until it holds or timeout_ms passed.
bool WaitUntil(const std::function<bool()>& check, int timeout_ms);
// A TCP port free on loopback at the time of asking.
uint16_t FreePort();
std::string ReadFile(const std::string& path);
// Where screenshots are kept for people to look at: build/test-screens.
std::string ScreenshotFolder();

}  // namespace remote_test
