// Asking the home router to forward the lobby's TCP port, and learning its public address.
#pragma once

#include <cstdint>
#include <string>

#include "reach/upnp/gateway_service.h"

namespace netplay {

struct RouterPort {
  bool opened = false;           // AddPortMapping was accepted
  std::string external_address;  // from GetExternalIPAddress; empty when the router gave none
  std::string message;           // empty, or a sentence for the user
};

inline constexpr char kRouterNoAnswer[] =
    "Your router didn't answer (UPnP may be turned off in its settings).";
inline constexpr char kPortMappingDescription[] = "Quintora online";

// The NewRemoteHost, NewExternalPort and NewProtocol arguments of adding and deleting.
std::string PortMappingKey(uint16_t port);

// Finds the router from internal_address, asks for its external address and, when open is set,
// maps TCP port to the same port on internal_address.
RouterPort MapRouterPort(uint16_t port, const std::string& internal_address, bool open);
// The same with a router already found.
RouterPort MapRouterPortOn(const GatewayService& service, uint16_t port,
                           const std::string& internal_address, bool open);

// Deletes the mapping of port again; failures are not reported.
void UnmapRouterPort(uint16_t port, const std::string& internal_address);

}  // namespace netplay
