#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after the socket headers
#include <mstcpip.h>
#include <windows.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

// Documented, but missing from mingw's headers.
#ifndef SIO_UDP_CONNRESET
#define SIO_UDP_CONNRESET _WSAIOW(IOC_VENDOR, 12)
#endif
#ifndef SIO_TCP_INFO
#define SIO_TCP_INFO _WSAIORW(IOC_VENDOR, 39)
#endif

namespace platform {
namespace {

SOCKET Fd(Socket::Handle h) { return static_cast<SOCKET>(h); }

bool SetInt(Socket::Handle h, int level, int name, int value) {
  const DWORD v = static_cast<DWORD>(value);
  return setsockopt(Fd(h), level, name, reinterpret_cast<const char*>(&v), sizeof v) == 0;
}

// Shutdown must end blocked calls and every later one, as it does on POSIX. Winsock's shutdown
// wakes no blocked call under Wine (and does nothing to a listener), so each call that can block
// (receives, sends, accept, connect) is counted here while it runs, and Shutdown marks the socket
// and cancels its pending I/O until none is left.
class BlockingCalls {
 public:
  static BlockingCalls& Get() {
    // Never destroyed: a worker thread may still use a socket while the statics are destroyed
    // at exit, until the worker pool's destructor has joined it.
    static BlockingCalls* calls = new BlockingCalls;
    return *calls;
  }

  // False when the socket was shut down: the call must not start.
  bool Enter(SOCKET s) {
    std::lock_guard lock(mutex_);
    State& state = sockets_[s];
    if (state.shut) return false;
    ++state.running;
    return true;
  }

  void Leave(SOCKET s) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(s);
    if (it != sockets_.end() && --it->second.running == 0 && !it->second.shut) sockets_.erase(it);
  }

  bool Shut(SOCKET s) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(s);
    return it != sockets_.end() && it->second.shut;
  }

  void ShutDown(SOCKET s) {
    {
      std::lock_guard lock(mutex_);
      sockets_[s].shut = true;
    }
    // A call counted but not yet inside Winsock misses the first cancel; cancel again until it
    // has left (bounded, in case a call is stuck where cancelling cannot reach it).
    for (int round = 0; round < 2000 && Running(s); ++round) {
      CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void Forget(SOCKET s) {
    std::lock_guard lock(mutex_);
    sockets_.erase(s);
  }

 private:
  struct State {
    bool shut = false;
    int running = 0;
  };

  bool Running(SOCKET s) {
    std::lock_guard lock(mutex_);
    auto it = sockets_.find(s);
    return it != sockets_.end() && it->second.running > 0;
  }

  std::mutex mutex_;
  std::unordered_map<SOCKET, State> sockets_;
};

// Counts one blocking call; ok() is false when the socket was already shut down.
class BlockingCall {
 public:
  explicit BlockingCall(SOCKET s) : s_(s), ok_(BlockingCalls::Get().Enter(s)) {}
  ~BlockingCall() {
    if (ok_) BlockingCalls::Get().Leave(s_);
  }
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;
  bool ok() const { return ok_; }

 private:
  SOCKET s_;
  bool ok_;
};

// Winsock takes the time limits as a DWORD of milliseconds; 0 is none.
bool SetTimeout(Socket::Handle h, int option, int ms) {
  const DWORD limit = ms < 0 ? 0 : static_cast<DWORD>(ms);
  return setsockopt(Fd(h), SOL_SOCKET, option, reinterpret_cast<const char*>(&limit),
                    sizeof limit) == 0;
}

int Length(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// WSAPoll in slices, so that a Shutdown from another thread ends the wait soon.
constexpr int kWaitSliceMs = 50;

// 1 when the socket is ready for events, 0 after timeout_ms (< 0: never), -1 on an error or a
// Shutdown, which it notices within a slice.
int WaitFor(Socket::Handle handle, SHORT events, int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (BlockingCalls::Get().Shut(Fd(handle))) return -1;
    int slice = kWaitSliceMs;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      slice = static_cast<int>(left < 0 ? 0 : left < slice ? left : slice);
    }
    WSAPOLLFD p{Fd(handle), events, 0};
    const int rc = WSAPoll(&p, 1, slice);
    if (rc < 0) return -1;
    if (rc > 0) return (p.revents & (events | POLLHUP | POLLERR)) ? 1 : -1;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

}  // namespace

bool StartSockets() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

Socket Socket::Create(AddressFamily family, SocketType type) {
  if (!StartSockets()) return Socket();
  const bool v6 = family == AddressFamily::kIPv6;
  const bool stream = type == SocketType::kStream;
  SOCKET s = WSASocketW(v6 ? AF_INET6 : AF_INET, stream ? SOCK_STREAM : SOCK_DGRAM,
                        stream ? IPPROTO_TCP : IPPROTO_UDP, nullptr, 0,
                        WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return Socket();
  Socket out(static_cast<Handle>(s));
  // Dual-stack by default, as on Linux.
  if (v6) out.SetV6Only(false);
  if (!stream) {
    // A port-unreachable answer to an earlier datagram would otherwise fail the next receive.
    BOOL report = FALSE;
    DWORD returned = 0;
    WSAIoctl(s, SIO_UDP_CONNRESET, &report, sizeof report, nullptr, 0, &returned, nullptr, nullptr);
  }
  return out;
}

void Socket::Shutdown() {
  if (!valid()) return;
  shutdown(Fd(handle_), SD_BOTH);
  BlockingCalls::Get().ShutDown(Fd(handle_));
}

void Socket::Close() {
  if (valid()) {
    BlockingCalls::Get().Forget(Fd(handle_));
    closesocket(Fd(handle_));
    handle_ = kInvalid;
  }
}

bool Socket::Bind(const SocketAddress& address) {
  return bind(Fd(handle_), static_cast<const sockaddr*>(address.data()),
              static_cast<int>(address.length())) == 0;
}

bool Socket::Listen(int backlog) { return listen(Fd(handle_), backlog) == 0; }

Socket Socket::Accept(SocketAddress* peer) {
  for (;;) {
    // Waiting first keeps a listener that was shut down from blocking in accept.
    const int ready = WaitReadable(-1);
    if (ready < 0) return Socket();
    BlockingCall call(Fd(handle_));
    if (!call.ok()) return Socket();
    sockaddr_storage storage{};
    int length = sizeof storage;
    SOCKET s = accept(Fd(handle_), reinterpret_cast<sockaddr*>(&storage), &length);
    if (s == INVALID_SOCKET) {
      // The peer gave up between the wait and the accept: wait for the next one.
      if (WSAGetLastError() == WSAECONNRESET) continue;
      return Socket();
    }
    if (peer) {
      std::memcpy(peer->data(), &storage, static_cast<size_t>(length));
      peer->set_length(static_cast<uint32_t>(length));
    }
    return Socket(static_cast<Handle>(s));
  }
}

bool Socket::Connect(const SocketAddress& address) {
  BlockingCall call(Fd(handle_));
  return call.ok() && connect(Fd(handle_), static_cast<const sockaddr*>(address.data()),
                              static_cast<int>(address.length())) == 0;
}

bool Socket::ConnectWithin(const SocketAddress& address, int timeout_ms,
                           const std::atomic<bool>* cancel) {
  const SOCKET s = Fd(handle_);
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) return false;
  bool connected = false;
  if (connect(s, static_cast<const sockaddr*>(address.data()),
              static_cast<int>(address.length())) == 0) {
    connected = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    fd_set writable, failed;
    int rc = 0;
    for (;;) {
      if (cancel && *cancel) break;
      long slice_ms = kWaitSliceMs;
      if (timeout_ms >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) break;
        if (left < slice_ms) slice_ms = static_cast<long>(left);
      }
      // Winsock reports a failed connect as an exception, not as writable.
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      timeval limit{slice_ms / 1000, (slice_ms % 1000) * 1000};
      rc = select(0, nullptr, &writable, &failed, cancel || timeout_ms >= 0 ? &limit : nullptr);
      if (rc != 0) break;
    }
    int error = 0;
    int length = sizeof error;
    connected =
        rc == 1 && FD_ISSET(s, &writable) &&
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) == 0 &&
        error == 0;
  }
  u_long off = 0;
  ioctlsocket(s, FIONBIO, &off);
  return connected;
}

long Socket::Send(const void* data, size_t size) {
  BlockingCall call(Fd(handle_));
  if (!call.ok()) return -1;
  const int n = send(Fd(handle_), static_cast<const char*>(data), Length(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

// A send that runs into SO_SNDTIMEO leaves a Windows connection in an unknown state, so the wait
// for room comes first, as long as that limit: a time-out then means nothing was sent.
Socket::SendStatus Socket::SendSome(const void* data, size_t size, size_t* sent) {
  *sent = 0;
  DWORD limit = 0;
  int length = sizeof limit;
  if (getsockopt(Fd(handle_), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<char*>(&limit), &length) ==
          0 &&
      limit > 0) {
    const int ready = WaitFor(handle_, POLLWRNORM, static_cast<int>(limit));
    if (ready == 0) return SendStatus::kTimedOut;
    if (ready < 0) return SendStatus::kFailed;
  }
  const long n = Send(data, size);
  *sent = n > 0 ? static_cast<size_t>(n) : 0;
  return n > 0 ? SendStatus::kSent : SendStatus::kFailed;
}

long Socket::Receive(void* data, size_t size) {
  BlockingCall call(Fd(handle_));
  if (!call.ok()) return -1;
  const int n = recv(Fd(handle_), static_cast<char*>(data), Length(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool Socket::SendTo(const void* data, size_t size, const SocketAddress& to) {
  BlockingCall call(Fd(handle_));
  if (!call.ok()) return false;
  const int n = sendto(Fd(handle_), static_cast<const char*>(data), Length(size), 0,
                       static_cast<const sockaddr*>(to.data()), static_cast<int>(to.length()));
  return n >= 0 && static_cast<size_t>(n) == size;
}

long Socket::ReceiveFrom(void* data, size_t size, SocketAddress* from, size_t* full_size) {
  BlockingCall call(Fd(handle_));
  if (!call.ok()) return -1;
  sockaddr_storage storage{};
  int length = sizeof storage;
  int n = recvfrom(Fd(handle_), static_cast<char*>(data), Length(size), 0,
                   reinterpret_cast<sockaddr*>(&storage), &length);
  size_t full = static_cast<size_t>(n);
  if (n == SOCKET_ERROR) {
    // A datagram larger than the buffer: its first bytes are stored and the rest is lost.
    // Winsock does not tell its real length, only that it was longer.
    if (WSAGetLastError() != WSAEMSGSIZE) return -1;
    n = Length(size);
    full = size + 1;
  }
  if (from) {
    std::memcpy(from->data(), &storage, static_cast<size_t>(length));
    from->set_length(static_cast<uint32_t>(length));
  }
  if (full_size) *full_size = full;
  return n;
}

int Socket::WaitReadable(int timeout_ms) { return WaitFor(handle_, POLLRDNORM, timeout_ms); }

bool Socket::SetReceiveTimeout(int ms) { return SetTimeout(handle_, SO_RCVTIMEO, ms); }
bool Socket::SetSendTimeout(int ms) { return SetTimeout(handle_, SO_SNDTIMEO, ms); }

bool Socket::SetNoDelay(bool on) { return SetInt(handle_, IPPROTO_TCP, TCP_NODELAY, on); }
bool Socket::SetKeepAlive(bool on) { return SetInt(handle_, SOL_SOCKET, SO_KEEPALIVE, on); }
bool Socket::SetReuseAddress(bool on) { return SetInt(handle_, SOL_SOCKET, SO_REUSEADDR, on); }
// Windows already lets a listener bind over connections lingering in TIME_WAIT; exclusive use
// keeps another program from binding the port beside us with SO_REUSEADDR.
bool Socket::ClaimListenPort() { return SetInt(handle_, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, 1); }
bool Socket::SetDeadPeerTimeout(int ms) {
  // Windows sends ten probes after the idle time, so half the time idle and half probing.
  tcp_keepalive values{};
  values.onoff = 1;
  values.keepalivetime = static_cast<ULONG>(ms / 2);
  values.keepaliveinterval = static_cast<ULONG>(ms / 20 > 0 ? ms / 20 : 1);
  DWORD returned = 0;
  const bool probes = WSAIoctl(Fd(handle_), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0,
                               &returned, nullptr, nullptr) == 0;
  // TCP_MAXRT (seconds) ends a connection whose sent data stays unacknowledged; the headers
  // of the cross build do not name it. Older systems and Wine may not have it: probes alone
  // then notice a silent peer.
  constexpr int kTcpMaxRt = 5;
  SetInt(handle_, IPPROTO_TCP, kTcpMaxRt, ms / 1000 > 0 ? ms / 1000 : 1);
  return probes;
}
bool Socket::SetV6Only(bool on) { return SetInt(handle_, IPPROTO_IPV6, IPV6_V6ONLY, on); }
bool Socket::SetBroadcast(bool on) { return SetInt(handle_, SOL_SOCKET, SO_BROADCAST, on); }
bool Socket::SetMulticastTtl(int ttl) { return SetInt(handle_, IPPROTO_IP, IP_MULTICAST_TTL, ttl); }
bool Socket::SetMulticastInterface(uint32_t ipv4_address) {
  in_addr a{};
  a.s_addr = htonl(ipv4_address);
  return setsockopt(Fd(handle_), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&a),
                    sizeof a) == 0;
}
bool Socket::SetSendBufferSize(int bytes) { return SetInt(handle_, SOL_SOCKET, SO_SNDBUF, bytes); }
bool Socket::SetReceiveBufferSize(int bytes) {
  return SetInt(handle_, SOL_SOCKET, SO_RCVBUF, bytes);
}
// Windows keeps about one bandwidth-delay product queued by itself (its ideal send backlog); a
// fixed SO_SNDBUF would switch that tuning off and cap the rate at that size per round trip.
bool Socket::LimitUnsentBytes(int) { return true; }

namespace {

// SIO_TCP_INFO's version 0 answer (Windows 10 1703 and later), declared here because mingw's
// header hides it behind the target version.
struct TcpInfoV0 {
  INT State;
  ULONG Mss;
  ULONG64 ConnectionTimeMs;
  BOOLEAN TimestampsEnabled;
  ULONG RttUs;
  ULONG MinRttUs;
  ULONG BytesInFlight;
  ULONG Cwnd;
  ULONG SndWnd;
  ULONG RcvWnd;
  ULONG RcvBuf;
  ULONG64 BytesOut;
  ULONG64 BytesIn;
  ULONG BytesReordered;
  ULONG BytesRetrans;
  ULONG FastRetrans;
  ULONG DupAcksIn;
  ULONG TimeoutEpisodes;
  UCHAR SynRetrans;
};

std::optional<TcpInfoV0> TcpInfo(Socket::Handle handle) {
  DWORD version = 0;
  TcpInfoV0 info{};
  DWORD returned = 0;
  if (WSAIoctl(Fd(handle), SIO_TCP_INFO, &version, sizeof version, &info, sizeof info, &returned,
               nullptr, nullptr) != 0 ||
      returned < sizeof info) {
    return std::nullopt;
  }
  return info;
}

}  // namespace

std::optional<uint64_t> Socket::UnsentBytes() const { return std::nullopt; }

std::optional<uint64_t> Socket::UnacknowledgedBytes() const {
  const auto info = TcpInfo(handle_);
  if (!info) return std::nullopt;
  return uint64_t{info->BytesInFlight};
}

std::optional<int64_t> Socket::RoundTripMicros() const {
  const auto info = TcpInfo(handle_);
  if (!info) return std::nullopt;
  return int64_t{info->RttUs};
}

}  // namespace platform
