#include "tools/netcheck/router_options.h"

#include <cstdint>
#include <optional>

#include "platform/adapters.h"
#include "platform/socket.h"

namespace netcheck {

namespace {

std::optional<uint16_t> ParsePort(const std::string& text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  uint32_t port = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<uint32_t>(c - '0');
  }
  if (port == 0 || port > 65535) return std::nullopt;
  return static_cast<uint16_t>(port);
}

// The address the launcher would map for: adapters that are up and not loopback, addresses
// outside link-local, those behind a default gateway first.
std::string FirstLocalAddress() {
  std::string without_gateway;
  for (const platform::Ipv4Adapter& a : platform::ListIpv4Adapters()) {
    if (!a.up || a.loopback || (a.address >> 16) == 0xA9FE) continue;
    if (a.has_default_gateway) return platform::Ipv4ToText(a.address);
    if (without_gateway.empty()) without_gateway = platform::Ipv4ToText(a.address);
  }
  return without_gateway;
}

}  // namespace

bool ParseRouterOptions(const std::vector<std::string>& args, bool allow_no_open,
                        RouterOptions* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--port" && i + 1 < args.size()) {
      const std::optional<uint16_t> port = ParsePort(args[++i]);
      if (!port) return false;
      options->port = *port;
    } else if (args[i] == "--internal" && i + 1 < args.size()) {
      options->internal_address = args[++i];
      if (!platform::ParseIpv4(options->internal_address)) return false;
    } else if (args[i] == "--no-open" && allow_no_open) {
      options->open = false;
    } else {
      return false;
    }
  }
  if (options->port == 0) return false;
  if (options->internal_address.empty()) options->internal_address = FirstLocalAddress();
  return true;
}

}  // namespace netcheck
