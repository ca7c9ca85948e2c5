#include "reach/upnp/router_port.h"

#include "reach/upnp/soap_call.h"
#include "reach/upnp/text_between.h"

namespace reach {

std::string PortMappingKey(uint16_t port) {
  return "<NewRemoteHost></NewRemoteHost><NewExternalPort>" + std::to_string(port) +
         "</NewExternalPort><NewProtocol>TCP</NewProtocol>";
}

namespace {

std::string AddPortMappingArguments(uint16_t port, const std::string& internal_address,
                                    int lease_seconds) {
  return PortMappingKey(port) + "<NewInternalPort>" + std::to_string(port) +
         "</NewInternalPort><NewInternalClient>" + internal_address +
         "</NewInternalClient><NewEnabled>1</NewEnabled><NewPortMappingDescription>" +
         kPortMappingDescription + "</NewPortMappingDescription><NewLeaseDuration>" +
         std::to_string(lease_seconds) + "</NewLeaseDuration>";
}

}  // namespace

std::string RefusedMessage(uint16_t port, const std::string& detail) {
  return "Your router refused to open port " + std::to_string(port) +
         (detail.empty() ? "" : " (" + detail + ")") + ".";
}

bool AddUpnpMapping(const GatewayService& service, uint16_t port,
                    const std::string& internal_address, int lease_seconds, std::string* response) {
  return SoapCall(service, "AddPortMapping",
                  AddPortMappingArguments(port, internal_address, lease_seconds), response) == 200;
}

RouterPort MapRouterPortOn(const GatewayService& service, uint16_t port,
                           const std::string& internal_address, bool open) {
  RouterPort result;
  result.method = MappingMethod::kUpnp;
  result.service = service;
  std::string response;
  if (SoapCall(service, "GetExternalIPAddress", "", &response) == 200) {
    result.external_address =
        TextBetween(response, "<NewExternalIPAddress>", "</NewExternalIPAddress>", 0);
  }
  if (!open) return result;
  // Clears an older mapping of the same port; whatever it answers does not matter.
  SoapCall(service, "DeletePortMapping", PortMappingKey(port), &response);

  // Some routers refuse a lease of 0 (no expiry) and take a day instead. The attempts share
  // one reply buffer of their own, so an error code can only come from them.
  std::string add_response;
  for (int lease : {0, 86400}) {
    if (AddUpnpMapping(service, port, internal_address, lease, &add_response)) {
      result.opened = true;
      result.lifetime = static_cast<uint32_t>(lease);
      return result;
    }
  }
  result.failure = RouterFailure::kRefused;
  const std::string code = TextBetween(add_response, "<errorCode>", "</errorCode>", 0);
  result.message = RefusedMessage(port, code.empty() ? "" : "UPnP error " + code);
  return result;
}

RouterPort MapRouterPort(uint16_t port, const std::string& internal_address, bool open) {
  const GatewayService service = DiscoverGateway(internal_address);
  if (!service.found) {
    RouterPort result;
    result.message = kRouterNoAnswer;
    result.failure = RouterFailure::kNoAnswer;
    return result;
  }
  return MapRouterPortOn(service, port, internal_address, open);
}

void UnmapRouterPort(uint16_t port, const std::string& internal_address) {
  const GatewayService service = DiscoverGateway(internal_address);
  if (!service.found) return;
  std::string response;
  SoapCall(service, "DeletePortMapping", PortMappingKey(port), &response);
}

}  // namespace reach
