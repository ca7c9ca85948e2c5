#include "reach/portmap/port_mapping.h"

#include "platform/adapters.h"
#include "platform/random.h"
#include "reach/portmap/natpmp_client.h"
#include "reach/portmap/pcp_client.h"

namespace reach {

std::optional<MethodChoice> ParseMethodChoice(std::string_view text) {
  if (text == "auto") return MethodChoice::kAuto;
  if (text == "upnp") return MethodChoice::kUpnp;
  if (text == "pcp") return MethodChoice::kPcp;
  if (text == "natpmp") return MethodChoice::kNatPmp;
  return std::nullopt;
}

const char* MethodName(MappingMethod method) {
  switch (method) {
    case MappingMethod::kUpnp:
      return "UPnP";
    case MappingMethod::kPcp:
      return "PCP";
    case MappingMethod::kNatPmp:
      return "NAT-PMP";
  }
  return "";
}

namespace {

// Port 5351 of the default gateway behind internal_address (or of any adapter's).
platform::SocketAddress DefaultServer(uint32_t internal_address) {
  uint32_t gateway = 0;
  for (const platform::Ipv4Adapter& a : platform::ListIpv4Adapters()) {
    if (a.default_gateway == 0) continue;
    if (a.address == internal_address) {
      gateway = a.default_gateway;
      break;
    }
    if (gateway == 0) gateway = a.default_gateway;
  }
  if (gateway == 0) return {};
  return platform::SocketAddress::FromIpv4(gateway, kPortControlPort);
}

// Port 5351 of the IPv6 default router.
platform::SocketAddress DefaultIpv6Server() {
  const std::optional<platform::Ipv6Gateway> gateway = platform::Ipv6DefaultGateway();
  if (!gateway) return {};
  return platform::SocketAddress::FromIpv6(gateway->address, kPortControlPort,
                                           gateway->interface_index);
}

// Requests go out from internal_address, IPv4 or IPv6.
PortControlTarget TargetOf(const RouterPort& mapping, const std::string& internal_address) {
  if (const std::optional<platform::Ipv6Bytes> v6 = platform::ParseIpv6(internal_address)) {
    return {platform::SocketAddress::FromIpv6(*v6, 0), mapping.port_control_server};
  }
  return {platform::SocketAddress::FromIpv4(platform::ParseIpv4(internal_address).value_or(0), 0),
          mapping.port_control_server};
}

// Turns a port control answer into the job's result. A mapping to another outside port is no
// use to friends who are told this one, so it counts as refused (the caller removes it).
void TakeOutcome(const PortControlOutcome& outcome, MappingMethod method, uint16_t port,
                 const char* error_name, RouterPort* result) {
  if (!outcome.external_address.empty()) result->external_address = outcome.external_address;
  if (outcome.end == PortControlEnd::kRefused) {
    result->failure = RouterFailure::kRefused;
    result->message = RefusedMessage(
        port, std::string(error_name) + " error " + std::to_string(outcome.result_code));
    return;
  }
  if (outcome.external_port != port) {
    result->failure = RouterFailure::kRefused;
    result->message =
        RefusedMessage(port, "it offered port " + std::to_string(outcome.external_port));
    return;
  }
  result->opened = true;
  result->failure = RouterFailure::kNone;
  result->message.clear();
  result->method = method;
  result->lifetime = outcome.lifetime;
}

// Asks by PCP and, when that finds no PCP server, by NAT-PMP. *result holds what UPnP learned.
void MapByPortControl(const PortMapRequest& request, const PortControlTarget& target,
                      RouterPort* result) {
  const uint16_t port = request.port;
  if (request.open && request.method != MethodChoice::kNatPmp) {
    PcpNonce nonce;
    platform::SecureRandomBytes(nonce.data(), nonce.size());
    const PortControlOutcome pcp = PcpMap(target, port, request.lifetime, nonce);
    if (pcp.end == PortControlEnd::kDone || pcp.end == PortControlEnd::kRefused) {
      result->nonce = nonce;
      TakeOutcome(pcp, MappingMethod::kPcp, port, "PCP", result);
      if (pcp.end == PortControlEnd::kDone && !result->opened) PcpMap(target, port, 0, nonce);
      return;
    }
  }
  if (request.method == MethodChoice::kPcp) return;
  const PortControlOutcome address = NatPmpExternalAddress(target);
  if (address.end == PortControlEnd::kRefused) {
    TakeOutcome(address, MappingMethod::kNatPmp, port, "NAT-PMP", result);
    return;
  }
  if (address.end != PortControlEnd::kDone) return;
  result->external_address = address.external_address;
  if (!request.open) {
    result->method = MappingMethod::kNatPmp;
    result->failure = RouterFailure::kNone;
    result->message.clear();
    return;
  }
  const PortControlOutcome map = NatPmpMapTcp(target, port, request.lifetime);
  if (map.end != PortControlEnd::kDone && map.end != PortControlEnd::kRefused) return;
  TakeOutcome(map, MappingMethod::kNatPmp, port, "NAT-PMP", result);
  if (map.end == PortControlEnd::kDone && !result->opened) NatPmpMapTcp(target, port, 0);
}

// Opens port to the IPv6 address in the router's firewall by PCP.
void OpenIpv6(const PortMapRequest& request, RouterPort* result) {
  RouterPort v6;
  v6.port_control_server = request.ipv6_port_control_server.valid()
                               ? request.ipv6_port_control_server
                               : DefaultIpv6Server();
  if (!v6.port_control_server.valid()) return;
  platform::SecureRandomBytes(v6.nonce.data(), v6.nonce.size());
  const PortControlTarget target = TargetOf(v6, request.ipv6_address);
  const PortControlOutcome outcome = PcpMap(target, request.port, request.lifetime, v6.nonce);
  if (outcome.end != PortControlEnd::kDone) return;
  if (outcome.external_port != request.port) {
    PcpMap(target, request.port, 0, v6.nonce);
    return;
  }
  v6.opened = true;
  v6.method = MappingMethod::kPcp;
  v6.lifetime = outcome.lifetime;
  result->ipv6.push_back(std::move(v6));
}

// Some servers refuse to delete a mapping they have renewed (miniupnpd's IPv6 pinholes); it
// is then asked to last as short a time as the server grants.
void DeleteByPcp(const PortControlTarget& target, uint16_t port, const PcpNonce& nonce) {
  if (PcpMap(target, port, 0, nonce).end == PortControlEnd::kRefused) {
    PcpMap(target, port, 1, nonce);
  }
}

// The IPv4 mapping, by UPnP, PCP or NAT-PMP.
RouterPort MapIpv4(const PortMapRequest& request) {
  RouterPort result;
  if (request.method == MethodChoice::kAuto || request.method == MethodChoice::kUpnp) {
    result = MapRouterPort(request.port, request.internal_address, request.open);
    if (request.method == MethodChoice::kUpnp || result.failure == RouterFailure::kNone) {
      return result;
    }
  }
  // A refusal by UPnP says more than silence on the other protocols, so it stays unless one of
  // them answers.
  RouterPort fallback = result;
  if (fallback.failure == RouterFailure::kNone) {
    fallback.failure = RouterFailure::kNoAnswer;
    fallback.message = kRouterNoAnswer;
  }
  const uint32_t internal = platform::ParseIpv4(request.internal_address).value_or(0);
  fallback.port_control_server =
      request.port_control_server.valid() ? request.port_control_server : DefaultServer(internal);
  if (!fallback.port_control_server.valid()) return fallback;
  RouterPort answered = fallback;
  MapByPortControl(request, TargetOf(fallback, request.internal_address), &answered);
  return answered;
}

}  // namespace

RouterPort MapPort(const PortMapRequest& request) {
  RouterPort result = MapIpv4(request);
  result.ipv6_address = request.ipv6_address;
  // Only a router that answered PCP, or mapped by UPnP before PCP was tried, is asked: one
  // that kept PCP waiting on IPv4 would only keep it waiting again.
  const bool worth_asking = result.method == MappingMethod::kPcp ||
                            (result.method == MappingMethod::kUpnp && result.opened);
  if (request.open && worth_asking && !request.ipv6_address.empty() &&
      (request.method == MethodChoice::kAuto || request.method == MethodChoice::kPcp)) {
    OpenIpv6(request, &result);
  }
  return result;
}

std::optional<uint32_t> RenewPort(const RouterPort& mapping, uint16_t port,
                                  const std::string& internal_address) {
  if (!mapping.opened || !mapping.method) return std::nullopt;
  const PortControlTarget target = TargetOf(mapping, internal_address);
  PortControlOutcome outcome;
  switch (*mapping.method) {
    case MappingMethod::kUpnp: {
      std::string response;
      if (!AddUpnpMapping(mapping.service, port, internal_address,
                          static_cast<int>(mapping.lifetime), &response)) {
        return std::nullopt;
      }
      return mapping.lifetime;
    }
    case MappingMethod::kPcp:
      outcome = PcpMap(target, port, mapping.lifetime, mapping.nonce);
      break;
    case MappingMethod::kNatPmp:
      outcome = NatPmpMapTcp(target, port, mapping.lifetime);
      break;
  }
  if (outcome.end != PortControlEnd::kDone || outcome.external_port != port) return std::nullopt;
  return outcome.lifetime;
}

void UnmapPort(const RouterPort& mapping, uint16_t port, const std::string& internal_address) {
  for (const RouterPort& v6 : mapping.ipv6) {
    if (v6.opened) DeleteByPcp(TargetOf(v6, mapping.ipv6_address), port, v6.nonce);
  }
  const PortControlTarget target = TargetOf(mapping, internal_address);
  if (mapping.opened && mapping.method == MappingMethod::kPcp) {
    DeleteByPcp(target, port, mapping.nonce);
  } else if (mapping.opened && mapping.method == MappingMethod::kNatPmp) {
    NatPmpMapTcp(target, port, 0);
  } else {
    UnmapRouterPort(port, internal_address);
  }
}

}  // namespace reach
