/*
 * Implements the socket type on Linux system calls, turning their results into plain values: an
 * invalid Socket, false, -1 or nullopt, with errno left for callers that need the reason. A stream
 * socket goes from Create through Bind, Listen and Accept on the serving side, or through Connect
 * or ConnectWithin on the other, and then to Send and Receive. Calls that a signal interrupts are
 * mostly repeated here, so callers seldom see EINTR. The option setters share two small helpers,
 * and the queue figures come from ioctl requests.
 */
#include "platform/socket.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/clock.h"

namespace platform {
namespace {

int Fd(Socket::Handle h) { return static_cast<int>(h); }

// How often a connect that can be cancelled looks at its flag.
constexpr int kCancelSliceMs = 50;

bool SetInt(Socket::Handle h, int level, int name, int value) {
  return setsockopt(Fd(h), level, name, &value, sizeof value) == 0;
}

// Splits the limit into seconds and microseconds: 1500 ms becomes 1 s and 500,000 us. Zero gives
// an all-zero timeval, which the kernel takes as no limit.
bool SetTimeout(Socket::Handle handle, int option, int ms) {
  timeval tv{};
  tv.tv_sec = ms / 1000;
  tv.tv_usec = (ms % 1000) * 1000;
  return setsockopt(Fd(handle), SOL_SOCKET, option, &tv, sizeof tv) == 0;
}

}  // namespace

bool StartSockets() {
  static std::once_flag once;
  // Without this, writing to a connection the peer has closed could end the whole process;
  // ignored, the write fails with EPIPE instead.
  std::call_once(once, [] { signal(SIGPIPE, SIG_IGN); });
  return true;
}

Socket Socket::Create(AddressFamily family, SocketType type) {
  StartSockets();
  const int kind = (type == SocketType::kStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC;
  // Anything but kIPv6 gives an IPv4 socket, kAny included.
  int fd = socket(family == AddressFamily::kIPv6 ? AF_INET6 : AF_INET, kind, 0);
  return Socket(fd < 0 ? kInvalid : fd);
}

void Socket::Shutdown() {
  if (valid()) shutdown(Fd(handle_), SHUT_RDWR);
}

void Socket::Close() {
  if (valid()) {
    close(Fd(handle_));
    // Forgetting the handle makes a second Close harmless: the OS may already have given the same
    // number to another file.
    handle_ = kInvalid;
  }
}

bool Socket::Bind(const SocketAddress& address) {
  return bind(Fd(handle_), static_cast<const sockaddr*>(address.data()), address.length()) == 0;
}

bool Socket::Listen(int backlog) { return listen(Fd(handle_), backlog) == 0; }

Socket Socket::Accept(SocketAddress* peer) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  int fd;
  do {
    fd = accept4(Fd(handle_), reinterpret_cast<sockaddr*>(&storage), &length, SOCK_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0 && peer) {
    // The kernel has set length to the size of the peer's address, which fits because
    // SocketAddress holds 128 bytes, as sockaddr_storage does. On failure peer stays untouched.
    std::memcpy(peer->data(), &storage, length);
    peer->set_length(length);
  }
  return Socket(fd < 0 ? kInvalid : fd);
}

bool Socket::Connect(const SocketAddress& address) {
  int rc;
  do {
    rc = connect(Fd(handle_), static_cast<const sockaddr*>(address.data()), address.length());
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool Socket::ConnectWithin(const SocketAddress& address, int timeout_ms,
                           const std::atomic<bool>* cancel) {
  const int fd = Fd(handle_);
  const int flags = fcntl(fd, F_GETFL, 0);
  // Non-blocking mode makes connect return at once with EINPROGRESS, leaving the waiting to the
  // poll loop below. The old flags are put back at the end whether or not the connection was made.
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  bool connected = false;
  if (connect(fd, static_cast<const sockaddr*>(address.data()), address.length()) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS) {
    const int64_t deadline = MonotonicMillis() + timeout_ms;
    pollfd p{fd, POLLOUT, 0};
    int rc = 0;
    for (;;) {
      // Leaving here or at the deadline keeps rc from being 1, so the attempt counts as failed
      // below.
      if (cancel && *cancel) break;
      int slice = kCancelSliceMs;
      if (timeout_ms >= 0) {
        const int64_t left = deadline - MonotonicMillis();
        if (left <= 0) break;
        if (left < slice) slice = static_cast<int>(left);
      }
      // Short slices let the loop look at the flag and the clock: a limit of 120 ms is waited out
      // as about 50, 50 and 20 ms. With neither a flag nor a limit, one endless poll is enough.
      rc = poll(&p, 1, cancel || timeout_ms >= 0 ? slice : -1);
      if (rc != 0 && !(rc < 0 && errno == EINTR)) break;
    }
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection also wakes poll, so writability alone proves nothing; SO_ERROR holds
    // the outcome of the attempt, and 0 means connected.
    connected = rc == 1 && (p.revents & POLLOUT) &&
                getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  fcntl(fd, F_SETFL, flags);
  return connected;
}

long Socket::Send(const void* data, size_t size) {
  ssize_t n;
  do {
    n = send(Fd(handle_), data, size, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

Socket::SendStatus Socket::SendSome(const void* data, size_t size, size_t* sent) {
  *sent = 0;
  const long n = Send(data, size);
  if (n > 0) {
    *sent = static_cast<size_t>(n);
    return SendStatus::kSent;
  }
  // On a blocking socket, EAGAIN means that the send time-out ran out before any byte was taken.
  // errno must be read before another call can change it.
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? SendStatus::kTimedOut
                                                            : SendStatus::kFailed;
}

long Socket::Receive(void* data, size_t size) {
  ssize_t n;
  do {
    n = recv(Fd(handle_), data, size, 0);
  } while (n < 0 && errno == EINTR);
  return static_cast<long>(n);
}

bool Socket::SendTo(const void* data, size_t size, const SocketAddress& to) {
  ssize_t n = sendto(Fd(handle_), data, size, MSG_NOSIGNAL, static_cast<const sockaddr*>(to.data()),
                     to.length());
  return n == static_cast<ssize_t>(size);
}

long Socket::ReceiveFrom(void* data, size_t size, SocketAddress* from, size_t* full_size) {
  sockaddr_storage storage{};
  socklen_t length = sizeof storage;
  ssize_t n;
  do {
    // MSG_TRUNC makes recvfrom report the datagram's real length.
    n = recvfrom(Fd(handle_), data, size, MSG_TRUNC, reinterpret_cast<sockaddr*>(&storage),
                 &length);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return -1;
  if (from) {
    std::memcpy(from->data(), &storage, length);
    from->set_length(length);
  }
  if (full_size) *full_size = static_cast<size_t>(n);
  // With MSG_TRUNC, n can exceed the buffer, so the result is capped: a 1500-byte datagram read
  // into 1200 bytes returns 1200 and sets *full_size to 1500.
  return static_cast<long>(static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size);
}

int Socket::WaitReadable(int timeout_ms) {
  pollfd p{Fd(handle_), POLLIN, 0};
  int rc;
  do {
    rc = poll(&p, 1, timeout_ms);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return -1;
  if (rc == 0) return 0;
  // A hang-up or socket error counts as readable, so that the caller's next Receive meets it;
  // other events, such as an invalid descriptor, give -1.
  return (p.revents & (POLLIN | POLLHUP | POLLERR)) ? 1 : -1;
}

bool Socket::SetReceiveTimeout(int ms) { return SetTimeout(handle_, SO_RCVTIMEO, ms); }
bool Socket::SetSendTimeout(int ms) { return SetTimeout(handle_, SO_SNDTIMEO, ms); }

bool Socket::SetNoDelay(bool on) { return SetInt(handle_, IPPROTO_TCP, TCP_NODELAY, on); }
bool Socket::SetKeepAlive(bool on) { return SetInt(handle_, SOL_SOCKET, SO_KEEPALIVE, on); }
bool Socket::SetReuseAddress(bool on) { return SetInt(handle_, SOL_SOCKET, SO_REUSEADDR, on); }
bool Socket::ClaimListenPort() { return SetInt(handle_, SOL_SOCKET, SO_REUSEADDR, 1); }
bool Socket::SetDeadPeerTimeout(int ms) {
  // Half the time is spent idle and the rest on probes one second apart: 10,000 ms gives 5 s idle
  // and 5 probes. Both values are at least 1, because the kernel rejects 0, so limits under 2 s
  // come out at about 2 s for keep-alive.
  const int idle_s = std::max(1, ms / 2000);
  const int probes = std::max(1, (ms / 1000) - idle_s);
  return SetInt(handle_, SOL_SOCKET, SO_KEEPALIVE, 1) &&
         SetInt(handle_, IPPROTO_TCP, TCP_KEEPIDLE, idle_s) &&
         SetInt(handle_, IPPROTO_TCP, TCP_KEEPINTVL, 1) &&
         SetInt(handle_, IPPROTO_TCP, TCP_KEEPCNT, probes) &&
         SetInt(handle_, IPPROTO_TCP, TCP_USER_TIMEOUT, ms);
}
bool Socket::SetV6Only(bool on) { return SetInt(handle_, IPPROTO_IPV6, IPV6_V6ONLY, on); }
bool Socket::SetBroadcast(bool on) { return SetInt(handle_, SOL_SOCKET, SO_BROADCAST, on); }
bool Socket::SetMulticastTtl(int ttl) {
  // The option is passed as a single byte, so ttl has to lie within 0 to 255.
  unsigned char value = static_cast<unsigned char>(ttl);
  return setsockopt(Fd(handle_), IPPROTO_IP, IP_MULTICAST_TTL, &value, sizeof value) == 0;
}
bool Socket::SetMulticastInterface(uint32_t ipv4_address) {
  in_addr a{};
  a.s_addr = htonl(ipv4_address);
  return setsockopt(Fd(handle_), IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0;
}
bool Socket::SetSendBufferSize(int bytes) { return SetInt(handle_, SOL_SOCKET, SO_SNDBUF, bytes); }
bool Socket::SetReceiveBufferSize(int bytes) {
  return SetInt(handle_, SOL_SOCKET, SO_RCVBUF, bytes);
}
bool Socket::LimitUnsentBytes(int bytes) {
  return SetInt(handle_, IPPROTO_TCP, TCP_NOTSENT_LOWAT, bytes);
}

namespace {

// Both queue requests report through an int; a failed request or a negative count becomes nullopt,
// not zero, so "unknown" stays distinct from "empty".
std::optional<uint64_t> QueueBytes(Socket::Handle h, unsigned long request) {
  int bytes = 0;
  if (ioctl(Fd(h), request, &bytes) != 0 || bytes < 0) return std::nullopt;
  return static_cast<uint64_t>(bytes);
}

}  // namespace

std::optional<uint64_t> Socket::UnsentBytes() const { return QueueBytes(handle_, SIOCOUTQNSD); }

std::optional<uint64_t> Socket::UnacknowledgedBytes() const {
  // SIOCOUTQ counts the unsent bytes too.
  const auto held = QueueBytes(handle_, SIOCOUTQ);
  const auto unsent = QueueBytes(handle_, SIOCOUTQNSD);
  if (!held || !unsent) return std::nullopt;
  // The two counts are read at different moments, so unsent can exceed held; the min stops the
  // unsigned subtraction from wrapping. With 5000 held and 2000 unsent, 3000 are unacknowledged.
  return *held - std::min(*held, *unsent);
}

std::optional<int64_t> Socket::RoundTripMicros() const {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(Fd(handle_), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  return static_cast<int64_t>(info.tcpi_rtt);
}

}  // namespace platform
