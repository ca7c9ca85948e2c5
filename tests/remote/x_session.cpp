#include "tests/remote/x_session.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/socket.h"

namespace remote_test {
namespace fs = std::filesystem;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool WaitUntil(const std::function<bool()>& check, int timeout_ms) {
  const int64_t end = platform::MonotonicMillis() + timeout_ms;
  while (true) {
    if (check()) return true;
    if (platform::MonotonicMillis() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

uint16_t FreePort() {
  platform::Socket s =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  s.Bind(*platform::SocketAddress::FromIp("127.0.0.1", 0));
  return s.LocalAddress()->port();
}

std::string ScreenshotFolder() {
  const char* bin = std::getenv("QUINTORA_BIN");
  const fs::path folder = fs::path(bin ? bin : ".") / ".." / "test-screens";
  fs::create_directories(folder);
  return fs::weakly_canonical(folder).string();
}

std::vector<double> Screenshot::Mean(int x, int y, int w, int h) const {
  std::vector<double> sum(3, 0.0);
  for (int row = y; row < y + h; ++row) {
    for (int col = x; col < x + w; ++col) {
      const uint8_t* p = rgb.data() + (size_t(row) * width + col) * 3;
      for (int c = 0; c < 3; ++c) sum[c] += p[c];
    }
  }
  for (double& v : sum) v /= double(w) * h;
  return sum;
}

ScratchFolder::ScratchFolder() {
  char name[40];
  std::snprintf(name, sizeof name, "quintora-remote-%08x", platform::SecureRandom32());
  path_ = (fs::temp_directory_path() / name).string();
  fs::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

TestProgram::TestProgram(std::unique_ptr<platform::ChildProcess> child, std::string stderr_path)
    : child_(std::move(child)), stderr_path_(std::move(stderr_path)) {}

TestProgram::~TestProgram() {
  // Message boxes are drawn by forked children, so the whole group goes.
  child_->Terminate(true);
  child_->Wait(5000);
}

std::string TestProgram::Stderr() const { return ReadFile(stderr_path_); }

XSession::XSession(std::string* why_not) {
  const std::string xvfb = platform::FindOnPath("Xvfb");
  if (xvfb.empty()) {
    *why_not = "Xvfb is not installed";
    return;
  }
  const std::string fd_file = folder() + "/display";
  std::string error;
  // The shell only opens the file as descriptor 3 for Xvfb to write its display number to.
  xvfb_ = platform::SpawnProcess(
      "/bin/sh",
      {"-c", "exec \"$0\" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>\"$1\" 2>/dev/null",
       xvfb, fd_file},
      {}, &error);
  if (!xvfb_) {
    *why_not = "Xvfb did not start: " + error;
    return;
  }
  std::string number;
  WaitUntil(
      [&] {
        number = ReadFile(fd_file);
        return number.find('\n') != std::string::npos || !xvfb_->Running();
      },
      10000);
  if (number.find('\n') == std::string::npos) {
    *why_not = "Xvfb gave no display number";
    return;
  }
  display_ = ":" + number.substr(0, number.find('\n'));
  why_not->clear();
}

XSession::~XSession() {
  if (xvfb_) {
    xvfb_->Terminate(false);
    if (!xvfb_->Wait(5000)) {
      xvfb_->Terminate(true);
      xvfb_->Wait(5000);
    }
  }
}

std::unique_ptr<TestProgram> XSession::Run(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& environment) {
  const std::string err = folder() + "/stderr-" + std::to_string(++runs_);
  std::vector<std::string> args = {"-c", "f=$1; shift; exec \"$@\" 2>\"$f\"", "sh", err, program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  platform::SpawnOptions options;
  options.new_process_group = true;
  options.environment = {"DISPLAY=" + display_};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  std::string error;
  auto child = platform::SpawnProcess("/bin/sh", args, options, &error);
  if (!child) return nullptr;
  return std::make_unique<TestProgram>(std::move(child), err);
}

std::optional<std::string> XSession::Tool(const std::vector<std::string>& command) {
  const std::string out = folder() + "/tool-" + std::to_string(++runs_);
  std::vector<std::string> args = {"-c", "f=$1; shift; exec \"$@\" >\"$f\" 2>/dev/null", "sh", out};
  args.insert(args.end(), command.begin(), command.end());
  platform::SpawnOptions options;
  options.environment = {"DISPLAY=" + display_};
  std::string error;
  auto child = platform::SpawnProcess("/bin/sh", args, options, &error);
  if (!child) return std::nullopt;
  const auto code = child->Wait(20000);
  if (!code) child->Terminate(true);
  if (code != 0) return std::nullopt;
  return ReadFile(out);
}

std::vector<XWindow> XSession::Windows() {
  // xdotool cannot match SDL's UTF-8 titles; xwininfo lists them.
  std::vector<XWindow> found;
  const auto listing = Tool({"xwininfo", "-root", "-children"});
  if (!listing) return found;
  std::istringstream lines(*listing);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t id_at = line.find("0x");
    const size_t open = line.find('"');
    const size_t close = line.find("\":");
    if (id_at == std::string::npos || open == std::string::npos || close == std::string::npos ||
        close <= open) {
      continue;
    }
    found.push_back(
        {std::stoul(line.substr(id_at), nullptr, 16), line.substr(open + 1, close - open - 1)});
  }
  return found;
}

std::optional<XWindow> XSession::WaitForWindow(const std::function<bool(const std::string&)>& match,
                                               int timeout_ms) {
  std::optional<XWindow> result;
  WaitUntil(
      [&] {
        for (const XWindow& w : Windows()) {
          if (match(w.title)) {
            result = w;
            return true;
          }
        }
        return false;
      },
      timeout_ms);
  return result;
}

std::optional<XWindow> XSession::WaitForTitle(const std::string& title, int timeout_ms) {
  return WaitForWindow([&](const std::string& t) { return t == title; }, timeout_ms);
}

bool XSession::Close(const XWindow& window) {
  Display* d = XOpenDisplay(display_.c_str());
  if (!d) return false;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window.id;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(d, window.id, False, NoEventMask, &e);
  XSync(d, False);
  XCloseDisplay(d);
  return sent != 0;
}

bool XSession::Key(const XWindow& window, const std::string& action, const std::string& key) {
  const std::string id = std::to_string(window.id);
  return Tool({"xdotool", "windowfocus", "--sync", id}).has_value() &&
         Tool({"xdotool", action, key}).has_value();
}

bool XSession::Resize(const XWindow& window, int width, int height) {
  // At the top left corner, so that the whole window stays on the screen.
  return Tool({"xdotool", "windowmove", "--sync", std::to_string(window.id), "0", "0"})
             .has_value() &&
         Tool({"xdotool", "windowsize", "--sync", std::to_string(window.id), std::to_string(width),
               std::to_string(height)})
             .has_value();
}

bool XSession::Raise(const XWindow& window) {
  return Tool({"xdotool", "windowraise", std::to_string(window.id)}).has_value();
}

std::optional<Screenshot> XSession::Shoot(const XWindow& window, const std::string& png_path) {
  if (!Tool({"import", "-window", std::to_string(window.id), png_path})) return std::nullopt;
  const std::string raw = folder() + "/shot.rgb";
  if (!Tool({"convert", png_path, "-depth", "8", "rgb:" + raw})) return std::nullopt;
  const auto size = Tool({"identify", "-format", "%w %h", png_path});
  if (!size) return std::nullopt;
  Screenshot shot;
  std::istringstream(*size) >> shot.width >> shot.height;
  const std::string bytes = ReadFile(raw);
  if (shot.width <= 0 || bytes.size() != size_t(shot.width) * shot.height * 3) return std::nullopt;
  shot.rgb.assign(bytes.begin(), bytes.end());
  return shot;
}

}  // namespace remote_test
