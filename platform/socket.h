// Sockets behind one small RAII type, the same on every OS.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Starts the sockets library once per process (a no-op that ignores SIGPIPE on POSIX).
bool StartSockets();

enum class SocketType { kStream, kDatagram };
enum class AddressFamily { kAny, kIPv4, kIPv6 };

// An IPv4 or IPv6 address with port, stored opaquely so this header needs no OS header.
class SocketAddress {
 public:
  SocketAddress() = default;
  // Numeric addresses only ("192.0.2.1", "::1", "::"); no name look-up.
  static std::optional<SocketAddress> FromIp(const std::string& ip, uint16_t port);
  // IPv4 address in host byte order.
  static SocketAddress FromIpv4(uint32_t address, uint16_t port);
  // scope_id: the interface of a link-local address.
  static SocketAddress FromIpv6(const std::array<uint8_t, 16>& address, uint16_t port,
                                uint32_t scope_id = 0);

  bool valid() const { return length_ != 0; }
  AddressFamily family() const;
  bool IsIpv4() const { return family() == AddressFamily::kIPv4; }
  // The IPv4 address in host byte order; an IPv4-mapped IPv6 address counts as IPv4.
  std::optional<uint32_t> Ipv4() const;
  // Dotted or IPv6 text; IPv4-mapped IPv6 addresses are shown in dotted form.
  std::string Ip() const;
  uint16_t port() const;
  void set_port(uint16_t port);

  const void* data() const { return storage_.data(); }
  void* data() { return storage_.data(); }
  uint32_t length() const { return length_; }
  void set_length(uint32_t length) { length_ = length; }
  static constexpr size_t kCapacity = 128;

  bool operator==(const SocketAddress& other) const;

 private:
  alignas(8) std::array<unsigned char, kCapacity> storage_{};
  uint32_t length_ = 0;
};

std::string Ipv4ToText(uint32_t address);                    // host byte order to dotted text
std::optional<uint32_t> ParseIpv4(const std::string& text);  // dotted quad only
using Ipv6Bytes = std::array<uint8_t, 16>;                   // network byte order
std::string Ipv6ToText(const Ipv6Bytes& address);
std::optional<Ipv6Bytes> ParseIpv6(const std::string& text);  // IPv6 text only, no scope

// Name resolution (getaddrinfo). Empty result with ok == false when the name does not resolve.
std::vector<SocketAddress> Resolve(const std::string& host, uint16_t port, SocketType type,
                                   AddressFamily family, bool* ok);

class Socket {
 public:
  Socket() = default;
  ~Socket();
  Socket(Socket&& other) noexcept;
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  static Socket Create(AddressFamily family, SocketType type);

  bool valid() const { return handle_ != kInvalid; }
  explicit operator bool() const { return valid(); }

  // Ends blocked Receive/Accept calls in other threads; the handle stays open until Close.
  void Shutdown();
  void Close();

  bool Bind(const SocketAddress& address);
  bool Listen(int backlog);
  Socket Accept(SocketAddress* peer = nullptr);
  bool Connect(const SocketAddress& address);
  // Non-blocking connect bounded by timeout_ms; the socket is blocking again afterwards. A set
  // *cancel ends the wait early (within about 50 ms) as a failure.
  bool ConnectWithin(const SocketAddress& address, int timeout_ms,
                     const std::atomic<bool>* cancel = nullptr);

  // Bytes sent or received; 0 from Receive means the peer closed; -1 is an error or time-out.
  long Send(const void* data, size_t size);
  // One send that tells a time-out (SetSendTimeout) from a failure; *sent gets the bytes sent.
  // After a time-out the connection goes on (on Windows, where a send cut short by its limit
  // would leave it in an unknown state, the wait for room comes before the send).
  enum class SendStatus { kSent, kTimedOut, kFailed };
  SendStatus SendSome(const void* data, size_t size, size_t* sent);
  long Receive(void* data, size_t size);
  bool SendTo(const void* data, size_t size, const SocketAddress& to);
  // Returns the bytes stored (at most size), -1 on error or time-out. *full_size is the
  // datagram's real length, larger than size when it was truncated (Windows does not tell the
  // real length of a truncated datagram: there it is size + 1).
  long ReceiveFrom(void* data, size_t size, SocketAddress* from, size_t* full_size = nullptr);

  // 1 readable, 0 time-out, -1 error. timeout_ms < 0 waits forever.
  int WaitReadable(int timeout_ms);

  bool SetReceiveTimeout(int ms);  // 0 removes the limit
  // A send that cannot go on for ms fails (a partial count first, then -1); 0 removes the limit.
  bool SetSendTimeout(int ms);
  bool SetNoDelay(bool on);
  bool SetKeepAlive(bool on);
  bool SetReuseAddress(bool on);
  // For a TCP listener, before Bind: a restarted program gets its port back while old
  // connections linger in TIME_WAIT (SO_REUSEADDR on POSIX), and no other socket can take the
  // port while this one holds it (SO_EXCLUSIVEADDRUSE on Windows, where SO_REUSEADDR would let
  // a second listener share it).
  bool ClaimListenPort();
  // A connection whose peer stops acknowledging (data or keep-alive probes) fails after about
  // ms instead of the system's hours: short keep-alive probes plus a user time-out on unacked
  // data (TCP_USER_TIMEOUT on Linux, TCP_MAXRT on Windows). The peer sees only TCP.
  bool SetDeadPeerTimeout(int ms);
  bool SetV6Only(bool on);
  bool SetBroadcast(bool on);
  bool SetMulticastTtl(int ttl);
  bool SetMulticastInterface(uint32_t ipv4_address);  // host byte order
  bool SetSendBufferSize(int bytes);
  bool SetReceiveBufferSize(int bytes);
  // Keeps the OS's share of a TCP send short, so that the caller's own queue is the one that
  // fills: Linux holds at most about bytes not yet sent (TCP_NOTSENT_LOWAT); Windows already
  // keeps only about one bandwidth-delay product by itself and is left alone.
  bool LimitUnsentBytes(int bytes);
  // Bytes handed to the OS that it has not sent yet; nullopt where the OS does not tell
  // (Windows).
  std::optional<uint64_t> UnsentBytes() const;
  // Bytes sent and not yet acknowledged by the peer; nullopt where the OS does not tell.
  std::optional<uint64_t> UnacknowledgedBytes() const;
  // The OS's smoothed TCP round trip in microseconds; nullopt where it does not tell.
  std::optional<int64_t> RoundTripMicros() const;

  std::optional<SocketAddress> LocalAddress() const;
  std::optional<SocketAddress> PeerAddress() const;

  using Handle = intptr_t;
  Handle handle() const { return handle_; }

 private:
  static constexpr Handle kInvalid = -1;
  explicit Socket(Handle handle) : handle_(handle) {}
  Handle handle_ = kInvalid;
};

// A connected pair of stream sockets on loopback, for tests and wake-ups.
bool SocketPair(Socket* a, Socket* b);

}  // namespace platform
