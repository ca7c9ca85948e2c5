/*
 * Sorts adapters into two lists in one pass, so that those with a default gateway can win whatever
 * their order.
 */
#include "launcher/online/local_addresses.h"

#include "platform/socket.h"

namespace launcher {

std::vector<std::string> LocalAddresses(const std::vector<platform::Ipv4Adapter>& adapters) {
  std::vector<std::string> with_gateway, without;
  for (const platform::Ipv4Adapter& adapter : adapters) {
    if (!adapter.up || adapter.loopback) continue;
    if ((adapter.address & 0xFFFF0000u) == 0xA9FE0000u) continue;  // 169.254.0.0/16
    (adapter.has_default_gateway ? with_gateway : without)
        .push_back(platform::Ipv4ToText(adapter.address));
  }
  return with_gateway.empty() ? without : with_gateway;
}

}  // namespace launcher
