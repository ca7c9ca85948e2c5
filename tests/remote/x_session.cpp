/*
 * Starts a private Xvfb server, launches programs on it through /bin/sh, and finds, drives and
 * photographs their windows. StartServer sets display_ last, once the server is ready, connected
 * to and its socket file linked; the window and program calls need that state. Listing, closing
 * and grabbing windows go over the one Xlib connection, while keys, resizing and PNG writing run
 * helper programs through Tool. Running TestPrograms keep their process groups in a shared set
 * under groups_lock, which lets a Watchdog kill them from its own thread.
 */
#include "tests/remote/x_session.h"

// gtest before Xlib, whose macros (None, Bool...) clash with names in gtest.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/random.h"
#include "platform/socket.h"
#include "tests/remote/free_display.h"

namespace remote_test {
namespace fs = std::filesystem;
namespace {

// Children get SIGKILL when the test process ends, even by exit() or a crash, so none is left
// holding the runner's output pipe. Their stdout goes to a file for the same reason.
constexpr char kEndWithTest[] = "setpriv --pdeathsig KILL --";

// The process groups of the programs running now, for the watchdog to end.
std::mutex groups_lock;
std::set<int> groups;

// Xlib's default handler exits the process on any error, such as a window that went away
// between being listed and being used; here an error only makes that call fail.
std::atomic<unsigned long> x_errors{0};
// Xlib reports errors later than the call that caused them, so Close syncs and compares this count
// before and after its send.
int CountXError(Display*, XErrorEvent*) {
  ++x_errors;
  return 0;
}

}  // namespace

// A file that cannot be opened reads as an empty string, which lets StartServer poll for the
// readiness file before it exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The check runs before the clock is read, so even a timeout of 0 tests once. A slow check can
// overrun the limit, since it is not interrupted.
bool WaitUntil(const std::function<bool()>& check, int timeout_ms) {
  const int64_t end = platform::MonotonicMillis() + timeout_ms;
  while (true) {
    if (check()) return true;
    if (platform::MonotonicMillis() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Binding port 0 makes the kernel pick an unused port, so the number has to be read back from the
// socket.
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

// The rectangle must lie inside the picture and have an area above zero, because neither is
// checked. In a picture 100 wide, row 2 and column 5 start at byte (2 * 100 + 5) * 3 = 615.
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
  // With an error code, a file system error does not throw out of the destructor; what could not
  // be removed stays behind.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The child must not be null, since its id is read here; Run returns early when the spawn failed.
TestProgram::TestProgram(std::unique_ptr<platform::ChildProcess> child, std::string stderr_path)
    : child_(std::move(child)), stderr_path_(std::move(stderr_path)) {
  std::lock_guard<std::mutex> hold(groups_lock);
  groups.insert(child_->Id());
}

TestProgram::~TestProgram() {
  // Message boxes are drawn by forked children, so the whole group goes.
  child_->Terminate(true);
  // The group stays registered until this wait is over, so a Watchdog that fires meanwhile can
  // still kill it.
  child_->Wait(5000);
  std::lock_guard<std::mutex> hold(groups_lock);
  groups.erase(child_->Id());
}

std::string TestProgram::Stderr() const { return ReadFile(stderr_path_); }

// The test's name is copied here, on the test's own thread, for the message. The thread starts in
// the body, when the lock, condition and flag it uses are already constructed.
Watchdog::Watchdog(int seconds) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  const std::string name =
      test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("the test");
  thread_ = std::thread([this, seconds, name] {
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate covers a test that finished before this wait began, as well as spurious
    // wake-ups. A false result means the time ran out with done_ still unset.
    if (done_changed_.wait_for(hold, std::chrono::seconds(seconds), [this] { return done_; })) {
      return;
    }
    std::fprintf(stderr, "%s hung: not finished after %d s; ending it and its programs\n",
                 name.c_str(), seconds);
    std::fflush(stderr);
    {
      std::lock_guard<std::mutex> hold_groups(groups_lock);
      // A negative number makes kill address the whole process group, including children the
      // program forked.
      for (const int group : groups) kill(-group, SIGKILL);
    }
    std::_Exit(1);  // Xvfb and the rest follow through their parent-death signal
  });
}

Watchdog::~Watchdog() {
  {
    // Setting done_ under the lock keeps the notification from falling between the thread's check
    // and its sleep. The join must follow, because the thread uses this object's members.
    std::lock_guard<std::mutex> hold(lock_);
    done_ = true;
  }
  done_changed_.notify_all();
  thread_.join();
}

// why_not must not be null. After a failure it holds the latest reason, and display_ stays empty,
// which is how success is told apart here.
XSession::XSession(std::string* why_not) {
  const std::string xvfb = platform::FindOnPath("Xvfb");
  if (xvfb.empty()) {
    *why_not = "Xvfb is not installed";
    return;
  }
  *why_not = "Xvfb could not start on a free display";
  free_display::StartOnFreeNumber([&](int number) { return StartServer(xvfb, number, why_not); });
  if (!display_.empty()) why_not->clear();
}

// One attempt on one number. A failure after the spawn closes the connection, ends the server and
// resets both members, so the next attempt starts afresh.
bool XSession::StartServer(const std::string& xvfb, int number, std::string* why_not) {
  const std::string fd_file = folder() + "/display";
  const std::string log = folder() + "/xvfb.log";
  // A file left by an earlier attempt would already hold a newline and make this server look ready
  // at once.
  fs::remove(fd_file);
  // The words after the script become $0 (the Xvfb path), $1 (the readiness file), $2 (the number)
  // and $3 (the log). Through exec the server keeps the shell's process id, so xvfb_->Id() can
  // identify it below.
  std::string error;
  // The shell only opens the file as descriptor 3 for Xvfb to say it is ready on.
  xvfb_ = platform::SpawnProcess(
      "/bin/sh",
      {"-c",
       std::string("exec ") + kEndWithTest +
           " \"$0\" \":$2\" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>\"$1\" "
           ">\"$3\" 2>&1",
       xvfb, fd_file, std::to_string(number), log},
      {}, &error);
  if (!xvfb_) {
    *why_not = "Xvfb did not start: " + error;
    return false;
  }
  std::string ready;
  WaitUntil(
      [&] {
        ready = ReadFile(fd_file);
        // Xvfb ends the number it writes with a newline, so a half-written line does not count. A
        // server that has exited also stops the wait, instead of using up the 30 seconds.
        return ready.find('\n') != std::string::npos || !xvfb_->Running();
      },
      30000);
  socket_folder_ = folder() + "/x11-unix";
  const std::string display = ":" + std::to_string(number);
  std::string said = ReadFile(log);
  std::replace(said.begin(), said.end(), '\n', ' ');
  *why_not = "Xvfb did not come up on " + display + ": " + said;
  if (ready.find('\n') != std::string::npos) {
    // Connected first: this server then never sees its last client go, whatever else connects.
    XSetErrorHandler(CountXError);
    connection_ = XOpenDisplay(display.c_str());
    if (connection_ && free_display::LinkSocketFile(number, socket_folder_, xvfb_->Id())) {
      display_ = display;
      return true;
    }
    *why_not = connection_ ? "the socket file of " + display + " is not its server's"
                           : "could not connect to Xvfb on " + display;
    if (connection_) XCloseDisplay(connection_);
    connection_ = nullptr;
  }
  xvfb_->Terminate(true);
  xvfb_->Wait(5000);
  xvfb_.reset();
  return false;
}

XSession::~XSession() {
  // Closed while the server still runs: Xlib's default handler for a broken connection exits the
  // whole process.
  if (connection_) XCloseDisplay(connection_);
  if (xvfb_) {
    // This can take up to ten seconds: five after the first request and five more after the forced
    // one.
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
  // Run and Tool share the counter, so no two calls write to the same file. The first call of Run
  // uses stderr-1 and puts stdout in stderr-1.out.
  const std::string err = folder() + "/stderr-" + std::to_string(++runs_);
  // The script takes the output path as $1 and shifts it away, leaving the program and its
  // arguments as "$@". They pass as separate words, so spaces and quotes in them need no escaping.
  std::vector<std::string> args = {
      "-c", std::string("f=$1; shift; exec ") + kEndWithTest + " \"$@\" >\"$f.out\" 2>\"$f\"", "sh",
      err, program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  platform::SpawnOptions options;
  // The child leads its own group, so its id is also the group id that TestProgram registers.
  options.new_process_group = true;
  options.environment = {"DISPLAY=" + display_};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  std::string error;
  auto child = platform::SpawnProcess("/bin/sh", args, options, &error);
  // Null means that the shell did not start. A missing program still yields a TestProgram, whose
  // exit code and Stderr() tell of the failure.
  if (!child) return nullptr;
  return std::make_unique<TestProgram>(std::move(child), err);
}

std::unique_ptr<TestProgram> XSession::RunInNamespace(const std::vector<std::string>& enter,
                                                      const std::string& program,
                                                      const std::vector<std::string>& arguments,
                                                      const std::vector<std::string>& environment) {
  // enter must hold at least the program, which goes to Run separately. The inner shell sees the
  // socket folder as $0 and the program with its arguments as "$@".
  std::vector<std::string> args(enter.begin() + 1, enter.end());
  const std::vector<std::string> mount_then_run = {"/bin/sh", "-c", free_display::kThroughLink,
                                                   socket_folder_, program};
  args.insert(args.end(), mount_then_run.begin(), mount_then_run.end());
  args.insert(args.end(), arguments.begin(), arguments.end());
  return Run(enter.front(), args, environment);
}

// A successful tool that prints nothing gives an empty string, not nullopt, so callers test
// has_value().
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
  // An empty optional also differs from 0, so a tool that timed out returns here too.
  if (code != 0) return std::nullopt;
  return ReadFile(out);
}

// Looks at direct children of the root window, listed from the bottom of the stack to the top.
// Windows without a readable title are left out, so Shown and WaitForWindow do not see them.
std::vector<XWindow> XSession::Windows() {
  std::vector<XWindow> found;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(connection_, DefaultRootWindow(connection_), &root, &parent, &children, &count)) {
    return found;
  }
  const Atom utf8_name = XInternAtom(connection_, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(connection_, "UTF8_STRING", False);
  for (unsigned int i = 0; i < count; ++i) {
    // A window may vanish while it is looked at; then these calls fail and it is left out.
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(connection_, children[i], &attributes) ||
        attributes.map_state != IsViewable) {
      continue;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* name = nullptr;
    // The length counts 32-bit units, so 1024 allows titles of up to 4096 bytes. A window without
    // this property leaves name null and falls through to the older WM_NAME below.
    if (XGetWindowProperty(connection_, children[i], utf8_name, 0, 1024, False, utf8, &type,
                           &format, &items, &left, &name) == Success &&
        name) {
      found.push_back({children[i], std::string(reinterpret_cast<char*>(name), items)});
      XFree(name);
      continue;
    }
    char* plain = nullptr;
    if (XFetchName(connection_, children[i], &plain) && plain) {
      found.push_back({children[i], plain});
      XFree(plain);
    }
  }
  if (children) XFree(children);
  return found;
}

// Compares ids, so a window whose title has changed still counts as shown.
bool XSession::Shown(const XWindow& window) {
  for (const XWindow& w : Windows()) {
    if (w.id == window.id) return true;
  }
  return false;
}

std::optional<XWindow> XSession::WaitForWindow(const std::function<bool(const std::string&)>& match,
                                               int timeout_ms) {
  std::optional<XWindow> result;
  WaitUntil(
      [&] {
        // Each round lists the windows anew; among several matches the lowest in the stack wins.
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

// True means the request was delivered, not that the window has closed; the program decides that
// in its own time.
bool XSession::Close(const XWindow& window) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window.id;
  e.xclient.message_type = XInternAtom(connection_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(connection_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  const unsigned long errors_before = x_errors;
  // With an empty event mask the server sends the event to the client that created the window.
  const Status sent = XSendEvent(connection_, window.id, False, NoEventMask, &e);
  // The send is merely queued at first; the sync waits until the server has handled it, so an
  // error for a vanished window is counted before the comparison.
  XSync(connection_, False);
  return sent != 0 && x_errors == errors_before;
}

bool XSession::Key(const XWindow& window, const std::string& action, const std::string& key) {
  const std::string id = std::to_string(window.id);
  // The key goes to whatever has the focus, so it is not sent when focusing fails.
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

std::optional<Screenshot> XSession::Grab(const XWindow& window) {
  // Read straight from the server: a busy machine makes a helper program per picture far too
  // slow to follow what the window shows.
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(connection_, window.id, &attributes)) return std::nullopt;
  // The server refuses this for a window that is unmapped or partly off the screen, which gives
  // null here.
  XImage* image = XGetImage(connection_, window.id, 0, 0, attributes.width, attributes.height,
                            AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  // Counts the zero bits below a channel's mask: 0xFF0000 gives 16 and 0xFF00 gives 8. The test
  // for zero stops an empty mask from looping forever.
  const auto shift = [](unsigned long mask) {
    int bits = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++bits;
    }
    return bits;
  };
  const int shifts[3] = {shift(image->red_mask), shift(image->green_mask), shift(image->blue_mask)};
  Screenshot shot;
  shot.width = image->width;
  shot.height = image->height;
  shot.rgb.resize(size_t(shot.width) * shot.height * 3);
  uint8_t* out = shot.rgb.data();
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      // The cast keeps the low eight bits, so pixel 0x12AB34 becomes 0x12, 0xAB, 0x34. This relies
      // on channels eight bits wide, as on the 24-bit screen that StartServer asks for.
      for (const int bits : shifts) *out++ = uint8_t(pixel >> bits);
    }
  }
  XDestroyImage(image);
  return shot;
}

bool XSession::Save(const Screenshot& shot, const std::string& png_path) {
  const std::string raw = folder() + "/shot.rgb";
  {
    // The inner scope closes the file before convert reads it.
    std::ofstream out(raw, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), std::streamsize(shot.rgb.size()));
    if (!out) return false;
  }
  // Written beside and then renamed, so that a reader never sees half a picture.
  const std::string part = png_path + ".part.png";
  const std::string size = std::to_string(shot.width) + "x" + std::to_string(shot.height);
  // The raw file has no header, so the size and depth must be given. convert picks the output
  // format from the extension, hence the .png ending of the temporary name.
  if (!Tool({"convert", "-size", size, "-depth", "8", "rgb:" + raw, part})) return false;
  std::error_code error;
  fs::rename(part, png_path, error);
  return !error;
}

std::optional<Screenshot> XSession::Shoot(const XWindow& window, const std::string& png_path) {
  auto shot = Grab(window);
  // A failed save is ignored and the pixels are still returned; nullopt means that the grab itself
  // failed.
  if (shot) Save(*shot, png_path);
  return shot;
}

}  // namespace remote_test
