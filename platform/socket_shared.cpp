// The parts of the socket layer that are the same on every OS: addresses, name look-up, the
// socket's lifetime and addresses, and the loopback pair.
#include "platform/socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <cstring>

namespace platform {
namespace {

static_assert(sizeof(sockaddr_storage) <= SocketAddress::kCapacity);

#ifdef _WIN32
using NativeSocket = SOCKET;
#else
using NativeSocket = int;
#endif

NativeSocket Native(Socket::Handle h) { return static_cast<NativeSocket>(h); }

int ToDomain(AddressFamily family) {
  switch (family) {
    case AddressFamily::kIPv4:
      return AF_INET;
    case AddressFamily::kIPv6:
      return AF_INET6;
    case AddressFamily::kAny:
      break;
  }
  return AF_UNSPEC;
}

}  // namespace

std::optional<SocketAddress> SocketAddress::FromIp(const std::string& ip, uint16_t port) {
  SocketAddress out;
  sockaddr_in v4{};
  if (inet_pton(AF_INET, ip.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(port);
    std::memcpy(out.data(), &v4, sizeof v4);
    out.set_length(sizeof v4);
    return out;
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, ip.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(out.data(), &v6, sizeof v6);
    out.set_length(sizeof v6);
    return out;
  }
  return std::nullopt;
}

SocketAddress SocketAddress::FromIpv6(const Ipv6Bytes& address, uint16_t port, uint32_t scope_id) {
  SocketAddress out;
  sockaddr_in6 v6{};
  v6.sin6_family = AF_INET6;
  v6.sin6_port = htons(port);
  std::memcpy(&v6.sin6_addr, address.data(), address.size());
  v6.sin6_scope_id = scope_id;
  std::memcpy(out.data(), &v6, sizeof v6);
  out.set_length(sizeof v6);
  return out;
}

SocketAddress SocketAddress::FromIpv4(uint32_t address, uint16_t port) {
  SocketAddress out;
  sockaddr_in v4{};
  v4.sin_family = AF_INET;
  v4.sin_port = htons(port);
  v4.sin_addr.s_addr = htonl(address);
  std::memcpy(out.data(), &v4, sizeof v4);
  out.set_length(sizeof v4);
  return out;
}

AddressFamily SocketAddress::family() const {
  if (!valid()) return AddressFamily::kAny;
  auto* sa = static_cast<const sockaddr*>(data());
  return sa->sa_family == AF_INET ? AddressFamily::kIPv4 : AddressFamily::kIPv6;
}

std::optional<uint32_t> SocketAddress::Ipv4() const {
  if (!valid()) return std::nullopt;
  auto* sa = static_cast<const sockaddr*>(data());
  if (sa->sa_family == AF_INET) {
    return ntohl(static_cast<const sockaddr_in*>(data())->sin_addr.s_addr);
  }
  auto* v6 = static_cast<const sockaddr_in6*>(data());
  if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
    uint32_t a;
    std::memcpy(&a, v6->sin6_addr.s6_addr + 12, 4);
    return ntohl(a);
  }
  return std::nullopt;
}

std::string SocketAddress::Ip() const {
  if (!valid()) return {};
  if (auto v4 = Ipv4()) return Ipv4ToText(*v4);
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, &static_cast<const sockaddr_in6*>(data())->sin6_addr, text, sizeof text);
  return text;
}

uint16_t SocketAddress::port() const {
  if (!valid()) return 0;
  auto* sa = static_cast<const sockaddr*>(data());
  if (sa->sa_family == AF_INET) return ntohs(static_cast<const sockaddr_in*>(data())->sin_port);
  return ntohs(static_cast<const sockaddr_in6*>(data())->sin6_port);
}

void SocketAddress::set_port(uint16_t port) {
  if (!valid()) return;
  auto* sa = static_cast<sockaddr*>(data());
  if (sa->sa_family == AF_INET) {
    static_cast<sockaddr_in*>(data())->sin_port = htons(port);
  } else {
    static_cast<sockaddr_in6*>(data())->sin6_port = htons(port);
  }
}

bool SocketAddress::operator==(const SocketAddress& other) const {
  return Ip() == other.Ip() && port() == other.port();
}

std::string Ipv4ToText(uint32_t address) {
  in_addr a{};
  a.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

std::optional<uint32_t> ParseIpv4(const std::string& text) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return std::nullopt;
  return ntohl(a.s_addr);
}

std::string Ipv6ToText(const Ipv6Bytes& address) {
  char text[INET6_ADDRSTRLEN] = {};
  inet_ntop(AF_INET6, address.data(), text, sizeof text);
  return text;
}

std::optional<Ipv6Bytes> ParseIpv6(const std::string& text) {
  Ipv6Bytes out{};
  if (text.find('\0') != std::string::npos) return std::nullopt;
  if (inet_pton(AF_INET6, text.c_str(), out.data()) != 1) return std::nullopt;
  return out;
}

std::vector<SocketAddress> Resolve(const std::string& host, uint16_t port, SocketType type,
                                   AddressFamily family, bool* ok) {
  addrinfo hints{};
  hints.ai_family = ToDomain(family);
  hints.ai_socktype = type == SocketType::kStream ? SOCK_STREAM : SOCK_DGRAM;
  hints.ai_protocol = type == SocketType::kStream ? IPPROTO_TCP : IPPROTO_UDP;
  addrinfo* list = nullptr;
  StartSockets();
  const std::string service = std::to_string(port);
  std::vector<SocketAddress> out;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
    if (ok) *ok = false;
    return out;
  }
  for (addrinfo* it = list; it; it = it->ai_next) {
    if (it->ai_addrlen > SocketAddress::kCapacity) continue;
    SocketAddress a;
    std::memcpy(a.data(), it->ai_addr, it->ai_addrlen);
    a.set_length(static_cast<uint32_t>(it->ai_addrlen));
    out.push_back(a);
  }
  freeaddrinfo(list);
  if (ok) *ok = true;
  return out;
}

Socket::~Socket() { Close(); }

Socket::Socket(Socket&& other) noexcept : handle_(other.handle_) { other.handle_ = kInvalid; }

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = kInvalid;
  }
  return *this;
}

std::optional<SocketAddress> Socket::LocalAddress() const {
  SocketAddress out;
  socklen_t length = SocketAddress::kCapacity;
  if (getsockname(Native(handle_), static_cast<sockaddr*>(out.data()), &length) != 0) {
    return std::nullopt;
  }
  out.set_length(static_cast<uint32_t>(length));
  return out;
}

std::optional<SocketAddress> Socket::PeerAddress() const {
  SocketAddress out;
  socklen_t length = SocketAddress::kCapacity;
  if (getpeername(Native(handle_), static_cast<sockaddr*>(out.data()), &length) != 0) {
    return std::nullopt;
  }
  out.set_length(static_cast<uint32_t>(length));
  return out;
}

bool SocketPair(Socket* a, Socket* b) {
  // A real TCP pair on loopback, so that tests see the same behaviour as the network.
  Socket listener = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  if (!listener || !listener.Bind(SocketAddress::FromIpv4(0x7F000001, 0)) || !listener.Listen(1)) {
    return false;
  }
  auto local = listener.LocalAddress();
  if (!local) return false;
  *a = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  if (!*a || !a->Connect(*local)) return false;
  *b = listener.Accept();
  return b->valid();
}

}  // namespace platform
