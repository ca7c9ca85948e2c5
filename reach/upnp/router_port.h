// Asking the home router to forward the lobby's TCP port, and learning its public address.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "reach/upnp/gateway_service.h"

namespace reach {

// The protocols a router can be asked by.
enum class MappingMethod { kUpnp, kPcp, kNatPmp };
enum class RouterFailure { kNone, kNoAnswer, kRefused };

struct RouterPort {
  bool opened = false;           // the router accepted the mapping
  std::string external_address;  // from the router's answer; empty when it gave none
  std::string message;           // empty, or a sentence for the user
  RouterFailure failure = RouterFailure::kNone;
  // What the mapping is renewed and removed by: the protocol that opened the port or gave the
  // address, and its lifetime in seconds (0: until removed).
  std::optional<MappingMethod> method{};
  uint32_t lifetime = 0;
  GatewayService service{};                       // UPnP: the service asked
  platform::SocketAddress port_control_server{};  // PCP, NAT-PMP: the gateway asked
  std::array<uint8_t, 12> nonce{};                // PCP: names the mapping in later requests
  // IPv6: this computer's global address, and the mapping (at most one) that opened the port
  // to it in the router's IPv6 firewall.
  std::string ipv6_address{};
  std::vector<RouterPort> ipv6{};
};

inline constexpr char kRouterNoAnswer[] =
    "Your router didn't answer (UPnP may be turned off in its settings).";
inline constexpr char kPortMappingDescription[] = "Quintora online";

// The NewRemoteHost, NewExternalPort and NewProtocol arguments of adding and deleting.
std::string PortMappingKey(uint16_t port);

// "Your router refused to open port N", with detail in brackets when there is one.
std::string RefusedMessage(uint16_t port, const std::string& detail);

// AddPortMapping of TCP port to the same port on internal_address; true when accepted.
bool AddUpnpMapping(const GatewayService& service, uint16_t port,
                    const std::string& internal_address, int lease_seconds, std::string* response);

// Finds the router from internal_address, asks for its external address and, when open is set,
// maps TCP port to the same port on internal_address.
RouterPort MapRouterPort(uint16_t port, const std::string& internal_address, bool open);
// The same with a router already found.
RouterPort MapRouterPortOn(const GatewayService& service, uint16_t port,
                           const std::string& internal_address, bool open);

// Deletes the mapping of port again; failures are not reported.
void UnmapRouterPort(uint16_t port, const std::string& internal_address);

}  // namespace reach
