/*
 * Turns the arguments of the router commands into a RouterOptions and fills in a local address
 * when none is given. ParseRouterOptions goes through the arguments once, using ParseNumber for
 * digits and ranges and FirstLocalAddress as the fallback. It writes into the caller's struct as
 * it goes, so after a false return the struct may be half filled and shouldn't be used.
 */
#include "tools/netcheck/router_options.h"

#include <cstdint>
#include <optional>

#include "platform/adapters.h"
#include "platform/socket.h"

namespace netcheck {

namespace {

// A decimal number in 1..highest.
std::optional<uint32_t> ParseNumber(const std::string& text, uint32_t highest) {
  // Nine digits at most keep n below 1000000000, so the sum below can't overflow 32 bits.
  if (text.empty() || text.size() > 9) return std::nullopt;
  uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  if (n == 0 || n > highest) return std::nullopt;
  return n;
}

// The address the launcher would map for: adapters that are up and not loopback, addresses
// outside link-local, those behind a default gateway first.
std::string FirstLocalAddress() {
  std::string without_gateway;
  for (const platform::Ipv4Adapter& a : platform::ListIpv4Adapters()) {
    // 0xA9FE is 169.254, the link-local range, compared with the upper 16 bits of the address.
    if (!a.up || a.loopback || (a.address >> 16) == 0xA9FE) continue;
    if (a.has_default_gateway) return platform::Ipv4ToText(a.address);
    // Remembers only the first adapter without a gateway; it is used if the loop finds none with
    // one. If no adapter qualifies the result is empty.
    if (without_gateway.empty()) without_gateway = platform::Ipv4ToText(a.address);
  }
  return without_gateway;
}

}  // namespace

bool ParseRouterOptions(const std::vector<std::string>& args, bool mapping_options,
                        RouterOptions* options) {
  for (size_t i = 0; i < args.size(); ++i) {
    // An option that needs a value but stands last matches no branch and ends in the final else as
    // a usage error.
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--port" && has_value) {
      const std::optional<uint32_t> port = ParseNumber(args[++i], 65535);
      if (!port) return false;
      options->port = static_cast<uint16_t>(*port);
    } else if (args[i] == "--internal" && has_value) {
      options->internal_address = args[++i];
      if (!platform::ParseIpv4(options->internal_address)) return false;
    } else if (args[i] == "--no-open" && mapping_options) {
      options->open = false;
    } else if (args[i] == "--method" && has_value && mapping_options) {
      const std::optional<reach::MethodChoice> method = reach::ParseMethodChoice(args[++i]);
      if (!method) return false;
      options->method = *method;
    } else if (args[i] == "--lifetime" && has_value && mapping_options) {
      // Seconds, up to 604800, which is a week; --hold below stops at one day.
      const std::optional<uint32_t> lifetime = ParseNumber(args[++i], 86400 * 7);
      if (!lifetime) return false;
      options->lifetime = *lifetime;
    } else if (args[i] == "--hold" && has_value && mapping_options) {
      const std::optional<uint32_t> hold = ParseNumber(args[++i], 86400);
      if (!hold) return false;
      options->hold_seconds = static_cast<int>(*hold);
    } else {
      return false;
    }
  }
  // ParseNumber refuses 0, so a port of 0 here means --port was never given.
  if (options->port == 0) return false;
  if (options->internal_address.empty()) options->internal_address = FirstLocalAddress();
  return true;
}

}  // namespace netcheck
