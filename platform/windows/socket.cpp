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

namespace platform {
namespace {

SOCKET Fd(Socket::Handle h) { return static_cast<SOCKET>(h); }

bool SetInt(Socket::Handle h, int level, int name, int value) {
  const DWORD v = static_cast<DWORD>(value);
  return setsockopt(Fd(h), level, name, reinterpret_cast<const char*>(&v), sizeof v) == 0;
}

// Shutdown must end blocked calls and every later one, as it does on POSIX. Winsock's shutdown
// wakes no blocked call (and does nothing to a listener), so each blocking call is counted here
// while it runs, and Shutdown marks the socket and cancels its pending I/O until none is left.
class BlockingCalls {
 public:
  static BlockingCalls& Get() {
    static BlockingCalls calls;
    return calls;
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

int Length(size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// WSAPoll in slices, so that a Shutdown from another thread ends the wait soon.
constexpr int kWaitSliceMs = 50;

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

bool Socket::ConnectWithin(const SocketAddress& address, int timeout_ms) {
  const SOCKET s = Fd(handle_);
  u_long on = 1;
  if (ioctlsocket(s, FIONBIO, &on) != 0) return false;
  bool connected = false;
  if (connect(s, static_cast<const sockaddr*>(address.data()),
              static_cast<int>(address.length())) == 0) {
    connected = true;
  } else if (WSAGetLastError() == WSAEWOULDBLOCK) {
    // Winsock reports a failed connect as an exception, not as writable.
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    const int rc = select(0, nullptr, &writable, &failed, timeout_ms < 0 ? nullptr : &limit);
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
  const int n = send(Fd(handle_), static_cast<const char*>(data), Length(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

long Socket::Receive(void* data, size_t size) {
  BlockingCall call(Fd(handle_));
  if (!call.ok()) return -1;
  const int n = recv(Fd(handle_), static_cast<char*>(data), Length(size), 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool Socket::SendTo(const void* data, size_t size, const SocketAddress& to) {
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

int Socket::WaitReadable(int timeout_ms) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (BlockingCalls::Get().Shut(Fd(handle_))) return -1;
    int slice = kWaitSliceMs;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now())
                            .count();
      slice = static_cast<int>(left < 0 ? 0 : left < slice ? left : slice);
    }
    WSAPOLLFD p{Fd(handle_), POLLRDNORM, 0};
    const int rc = WSAPoll(&p, 1, slice);
    if (rc < 0) return -1;
    if (rc > 0) return (p.revents & (POLLRDNORM | POLLHUP | POLLERR)) ? 1 : -1;
    if (timeout_ms >= 0 && std::chrono::steady_clock::now() >= deadline) return 0;
  }
}

bool Socket::SetReceiveTimeout(int ms) {
  const DWORD limit = ms < 0 ? 0 : static_cast<DWORD>(ms);
  return setsockopt(Fd(handle_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                    sizeof limit) == 0;
}

bool Socket::SetNoDelay(bool on) { return SetInt(handle_, IPPROTO_TCP, TCP_NODELAY, on); }
bool Socket::SetKeepAlive(bool on) { return SetInt(handle_, SOL_SOCKET, SO_KEEPALIVE, on); }
bool Socket::SetReuseAddress(bool on) { return SetInt(handle_, SOL_SOCKET, SO_REUSEADDR, on); }
// Windows already lets a listener bind over connections lingering in TIME_WAIT; SO_REUSEADDR
// here would let a second listener take the port.
bool Socket::AllowListenRebind() { return true; }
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

}  // namespace platform
