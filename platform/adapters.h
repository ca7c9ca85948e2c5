// The machine's IPv4 network adapters.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct Ipv4Adapter {
  uint32_t address = 0;  // host byte order
  int prefix_length = 0;
  bool up = false;
  bool loopback = false;
  bool has_default_gateway = false;
  uint32_t default_gateway = 0;  // the IPv4 default router, host byte order; 0 when none
};

std::vector<Ipv4Adapter> ListIpv4Adapters();

// This computer's global IPv6 unicast addresses (2000::/3) that are ready for use, as text:
// stable ones, or the temporary ones when there are no others.
std::vector<std::string> ListGlobalIpv6Addresses();

struct Ipv6Gateway {
  std::array<uint8_t, 16> address{};
  uint32_t interface_index = 0;  // the scope a link-local address needs
};
// The IPv6 default router; nothing when there is none.
std::optional<Ipv6Gateway> Ipv6DefaultGateway();

}  // namespace platform
