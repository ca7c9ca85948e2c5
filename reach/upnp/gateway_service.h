// Finding the home router's WAN connection service: SSDP search, then its device description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reach/upnp/http_url.h"

namespace reach {

struct GatewayService {
  std::string host;  // of the control URL
  uint16_t port = 0;
  std::string control_path;
  std::string service_type;  // the URN that matched
  bool found = false;
};

// Device types searched for, in this order.
inline constexpr const char* kGatewayDeviceTypes[] = {
    "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
    "urn:schemas-upnp-org:device:InternetGatewayDevice:2"};
// Service types looked for in the description, in this order.
inline constexpr const char* kGatewayServiceTypes[] = {
    "urn:schemas-upnp-org:service:WANIPConnection:2",
    "urn:schemas-upnp-org:service:WANIPConnection:1",
    "urn:schemas-upnp-org:service:WANPPPConnection:1"};

constexpr int kSsdpWaitMs = 2500;
constexpr size_t kSsdpDatagramLimit = 2047;

// Searches from internal_address (multicast TTL 2 on that interface) and reads the first
// answering router's description.
GatewayService DiscoverGateway(const std::string& internal_address);

// The M-SEARCH datagram for one device type.
std::string SsdpSearchDatagram(const std::string& device_type);
// The LOCATION value of an SSDP answer, without its leading spaces; nothing when the datagram
// has none.
std::optional<std::string> SsdpLocation(std::string_view datagram);
// The first listed WAN connection service with a control URL, resolved against the location.
GatewayService ServiceFromDescription(std::string_view description, const HttpUrl& location);

}  // namespace reach
