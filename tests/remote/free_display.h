// Display numbers for the tests' X servers, and a way for programs in other network namespaces to
// keep reaching theirs. Xvfb's own choice (-displayfd alone) looks only at the abstract sockets of
// its namespace, so one started in another namespace would take a number in use and replace the
// shared socket file /tmp/.X11-unix/X<n>. tests/windows/free_display.sh takes the same locks.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace free_display {

// Run by sh with the link folder as $0 and the program and its arguments after it, inside a mount
// namespace of its own: there the program reaches the display through the link, which stays its
// server's when another server replaces the shared file.
inline constexpr char kThroughLink[] = "mount --bind \"$0\" /tmp/.X11-unix && exec \"$@\"";

inline std::string SocketFile(int number) { return "/tmp/.X11-unix/X" + std::to_string(number); }

// Held while a test takes a display number, so that two tests starting together in different
// network namespaces never both take it.
class NumberLock {
 public:
  explicit NumberLock(int number) {
    const std::string path = "/tmp/.quintora-x" + std::to_string(number) + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    held_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
  }
  ~NumberLock() {
    if (fd_ >= 0) close(fd_);
  }
  NumberLock(const NumberLock&) = delete;
  NumberLock& operator=(const NumberLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The process listening on the Unix socket named path (an abstract one when it starts with
// '@'), or -1.
inline int ListenerPid(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path, path.c_str(), path.size());
  socklen_t length = sizeof address;
  if (path[0] == '@') {
    address.sun_path[0] = '\0';
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  ucred peer{};
  socklen_t size = sizeof peer;
  const bool known = connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0;
  close(fd);
  return known ? peer.pid : -1;
}

// Calls start with the display numbers that no server holds, in turn and each under its lock,
// until start says the server runs there; false when none did within the tries.
inline bool StartOnFreeNumber(const std::function<bool(int number)>& start) {
  constexpr int kDisplayNumbers = 256;
  constexpr int kMostStarts = 32;
  for (int number = 0, tries = 0; number < kDisplayNumbers && tries < kMostStarts; ++number) {
    NumberLock lock(number);
    // In use in this namespace, or by a server in another one.
    if (!lock.held() || ListenerPid("@" + SocketFile(number)) >= 0 ||
        ListenerPid(SocketFile(number)) >= 0) {
      continue;
    }
    ++tries;
    if (start(number)) return true;
  }
  return false;
}

// Hard-links the socket file of display number into folder (made if missing); true when the link
// leads to the server with process id server. A server that ended just now may have removed the
// file after this one made it.
inline bool LinkSocketFile(int number, const std::string& folder, int server) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::create_directories(folder, error);
  const std::string link = folder + "/X" + std::to_string(number);
  fs::remove(link, error);
  fs::create_hard_link(SocketFile(number), link, error);
  return !error && ListenerPid(link) == server;
}

}  // namespace free_display
