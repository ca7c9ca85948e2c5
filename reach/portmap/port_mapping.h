// Opening the lobby's port by whichever protocol the router answers: UPnP first, then PCP, then
// NAT-PMP; and renewing and removing a mapping by the protocol that made it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reach/upnp/router_port.h"

namespace reach {

enum class MethodChoice { kAuto, kUpnp, kPcp, kNatPmp };

// "auto", "upnp", "pcp", "natpmp".
std::optional<MethodChoice> ParseMethodChoice(std::string_view text);
// "UPnP", "PCP", "NAT-PMP".
const char* MethodName(MappingMethod method);

// The lifetime asked for by PCP and NAT-PMP, seconds.
inline constexpr uint32_t kPortControlLifetime = 7200;

struct PortMapRequest {
  uint16_t port = 0;
  std::string internal_address;  // IPv4 text
  bool open = true;              // false: only learn the external address
  MethodChoice method = MethodChoice::kAuto;
  uint32_t lifetime = kPortControlLifetime;
  // The PCP and NAT-PMP server; not valid: port 5351 of internal_address's default gateway.
  platform::SocketAddress port_control_server;
  // This computer's global IPv6 address, empty when it has none, and the PCP server asked to
  // open the port to it (not valid: port 5351 of the IPv6 default router).
  std::string ipv6_address;
  platform::SocketAddress ipv6_port_control_server;
};

// With open, maps TCP port to the same port on internal_address. UPnP goes first; PCP is asked
// when UPnP finds no router or is refused, NAT-PMP when PCP gets no answer or an
// unsupported-version one.
RouterPort MapPort(const PortMapRequest& request);

// Renews a mapping MapPort made (mapping.opened), or its IPv6 mapping with internal_address
// the IPv6 address; the lifetime granted, or nothing.
std::optional<uint32_t> RenewPort(const RouterPort& mapping, uint16_t port,
                                  const std::string& internal_address);

// Removes a mapping, and its IPv6 mapping, by the protocol that made it; a mapping of unknown
// origin by UPnP. Failures are not reported.
void UnmapPort(const RouterPort& mapping, uint16_t port, const std::string& internal_address);

}  // namespace reach
