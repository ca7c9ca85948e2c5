// What a router says while it is being found: an SSDP answer whose location leads to a device
// description. The input is split at the first NUL into the datagram and the description.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "reach/upnp/gateway_service.h"
#include "reach/upnp/text_between.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  const std::string_view datagram = bytes.substr(0, split);
  const std::string_view description =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
  const std::optional<std::string> location = reach::SsdpLocation(datagram);
  const reach::HttpUrl url = reach::ParseHttpUrl(location.value_or(std::string(datagram)));
  const reach::GatewayService service = reach::ServiceFromDescription(description, url);
  if (service.found && (service.control_path.empty() || service.control_path[0] != '/')) {
    __builtin_trap();
  }
  reach::TextBetween(description, "<errorCode>", "</errorCode>", datagram.size());
  return 0;
}
