#include "reach/upnp/gateway_service.h"

#include <algorithm>
#include <cctype>

#include "platform/clock.h"
#include "platform/socket.h"
#include "reach/upnp/http_request.h"
#include "reach/upnp/text_between.h"

namespace reach {

std::string SsdpSearchDatagram(const std::string& device_type) {
  return "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: "
         "2\r\nST: " +
         device_type + "\r\n\r\n";
}

std::optional<std::string> SsdpLocation(std::string_view datagram) {
  if (datagram.size() < 11) return std::nullopt;
  std::string lower(datagram);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const std::string_view header = "\r\nlocation:";
  const size_t at = lower.find(header);
  if (at == std::string::npos) return std::nullopt;
  const size_t from = at + header.size();
  const size_t end = std::min(datagram.find("\r\n", from), datagram.size());
  std::string_view value = datagram.substr(from, end - from);
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  return std::string(value);
}

GatewayService ServiceFromDescription(std::string_view description, const HttpUrl& location) {
  GatewayService service;
  for (const char* type : kGatewayServiceTypes) {
    const size_t at = description.find(std::string("<serviceType>") + type + "</serviceType>");
    if (at == std::string_view::npos) continue;
    const std::string control = TextBetween(description, "<controlURL>", "</controlURL>", at);
    if (control.empty()) continue;
    const HttpUrl absolute = ParseHttpUrl(control);
    if (absolute.valid) {
      service.host = absolute.host;
      service.port = absolute.port;
      service.control_path = absolute.path;
    } else {
      service.host = location.host;
      service.port = location.port;
      service.control_path = control.front() == '/' ? control : "/" + control;
    }
    service.service_type = type;
    service.found = true;
    return service;
  }
  return service;
}

namespace {

// The LOCATION of the first SSDP answer that carries one, within the search's wait.
std::optional<std::string> SearchLocation(const std::string& internal_address) {
  if (!platform::StartSockets()) return std::nullopt;
  platform::Socket socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  if (!socket) return std::nullopt;
  const uint32_t interface_address = platform::ParseIpv4(internal_address).value_or(0);
  socket.Bind(platform::SocketAddress::FromIpv4(interface_address, 0));
  socket.SetMulticastInterface(interface_address);
  socket.SetMulticastTtl(2);
  const platform::SocketAddress group = platform::SocketAddress::FromIpv4(0xEFFFFFFA, 1900);
  for (const char* type : kGatewayDeviceTypes) {
    const std::string datagram = SsdpSearchDatagram(type);
    socket.SendTo(datagram.data(), datagram.size(), group);
  }
  const int64_t deadline = platform::MonotonicMillis() + kSsdpWaitMs;
  char buffer[kSsdpDatagramLimit];
  for (;;) {
    const int64_t left = deadline - platform::MonotonicMillis();
    if (left < 1) return std::nullopt;
    socket.SetReceiveTimeout(static_cast<int>(left));
    platform::SocketAddress from;
    size_t full_size = 0;
    const long n = socket.ReceiveFrom(buffer, sizeof buffer, &from, &full_size);
    // Errors and time-outs both come back here; the deadline ends the wait either way. A
    // datagram larger than the buffer is skipped rather than read cut short.
    if (n < 0 || full_size > sizeof buffer) continue;
    std::optional<std::string> location =
        SsdpLocation(std::string_view(buffer, static_cast<size_t>(n)));
    if (location) return location;
  }
}

}  // namespace

GatewayService DiscoverGateway(const std::string& internal_address) {
  const std::optional<std::string> location = SearchLocation(internal_address);
  if (!location) return {};
  const HttpUrl url = ParseHttpUrl(*location);
  if (!url.valid) return {};
  std::string description;
  if (HttpRequest(url, "GET", "", "", &description) != 200) return {};
  return ServiceFromDescription(description, url);
}

}  // namespace reach
