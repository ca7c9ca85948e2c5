// Sockets behind one small RAII type, the same on every OS.
#pragma once

#include <array>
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

std::string Ipv4ToText(uint32_t address);  // host byte order to dotted text
std::optional<uint32_t> ParseIpv4(const std::string& text);  // dotted quad only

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
  // Non-blocking connect bounded by timeout_ms; the socket is blocking again afterwards.
  bool ConnectWithin(const SocketAddress& address, int timeout_ms);

  // Bytes sent or received; 0 from Receive means the peer closed; -1 is an error or time-out.
  long Send(const void* data, size_t size);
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
  // Lets a TCP listener bind its port while connections of an earlier listener linger in
  // TIME_WAIT, never while another socket listens there (SO_REUSEADDR on POSIX; Windows
  // behaves so by default, where SO_REUSEADDR would let two listeners share the port).
  bool AllowListenRebind();
  bool SetV6Only(bool on);
  bool SetBroadcast(bool on);
  bool SetMulticastTtl(int ttl);
  bool SetMulticastInterface(uint32_t ipv4_address);  // host byte order
  bool SetSendBufferSize(int bytes);
  bool SetReceiveBufferSize(int bytes);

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
