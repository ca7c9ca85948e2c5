// The machine's IPv4 network adapters.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

struct Ipv4Adapter {
  uint32_t address = 0;  // host byte order
  int prefix_length = 0;
  bool up = false;
  bool loopback = false;
  bool has_default_gateway = false;
};

std::vector<Ipv4Adapter> ListIpv4Adapters();

}  // namespace platform
