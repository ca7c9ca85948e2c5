/*
 * Lists addresses and default routers from getifaddrs and the kernel's text tables under
 * /proc/net. IPv4 adapters are joined with their default routes by interface name. A table that
 * cannot be opened reads as empty, so its routes or addresses are just absent from the result.
 */
#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_addr.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace platform {
namespace {

// Interfaces that carry a default route, with its router, from the kernel's IPv4 routing table.
std::map<std::string, uint32_t> DefaultRoutes() {
  std::map<std::string, uint32_t> out;
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refcnt, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    // Only a zero destination with a zero mask matches every address.
    if (destination != "00000000" || mask != "00000000") continue;
    // The table prints the address as the number its network-order bytes make on this host.
    uint32_t raw = 0;
    std::istringstream(gateway) >> std::hex >> raw;
    out.emplace(name, ntohl(raw));
  }
  return out;
}

// Takes exactly 32 hex digits, two for each byte in the order they stand, with no byte swap. On
// false, out may be partly filled.
bool ParseHex128(const std::string& hex, std::array<uint8_t, 16>* out) {
  if (hex.size() != 32) return false;
  for (size_t i = 0; i < 16; ++i) {
    unsigned value = 0;
    if (std::sscanf(hex.c_str() + 2 * i, "%2x", &value) != 1) return false;
    (*out)[i] = static_cast<uint8_t>(value);
  }
  return true;
}

}  // namespace

std::vector<std::string> ListGlobalIpv6Addresses() {
  // address, interface index, prefix length, scope, flags, name
  std::ifstream list("/proc/net/if_inet6");
  std::vector<std::string> stable, temporary;
  std::string hex, index, prefix, scope, flags, name;
  while (list >> hex >> index >> prefix >> scope >> flags >> name) {
    std::array<uint8_t, 16> address{};
    // The mask keeps the top three bits, so first bytes 0x20 to 0x3F pass, while a link-local 0xFE
    // gives 0xE0 and is skipped.
    if (!ParseHex128(hex, &address) || (address[0] & 0xE0) != 0x20) continue;
    const unsigned long f = std::stoul(flags, nullptr, 16);
    // Tentative, deprecated or failed duplicate detection: not to be handed out.
    if (f & (IFA_F_TENTATIVE | IFA_F_DEPRECATED | IFA_F_DADFAILED)) continue;
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, address.data(), text, sizeof text);
    ((f & IFA_F_TEMPORARY) ? temporary : stable).push_back(text);
  }
  return stable.empty() ? temporary : stable;
}

std::optional<Ipv6Gateway> Ipv6DefaultGateway() {
  // destination, its length, source, its length, next hop, metric, refs, use, flags, name
  std::ifstream routes("/proc/net/ipv6_route");
  std::string line;
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string destination, length, source, source_length, next_hop, metric, refs, use, flags,
        name;
    if (!(fields >> destination >> length >> source >> source_length >> next_hop >> metric >>
          refs >> use >> flags >> name)) {
      continue;
    }
    // A default route has an all-zero destination of length 0; one on the loopback interface leads
    // to no router.
    if (destination != std::string(32, '0') || length != "00" || name == "lo") continue;
    Ipv6Gateway gateway;
    if (!ParseHex128(next_hop, &gateway.address)) continue;
    // A zero next hop means the route goes straight onto the link without a router, so the search
    // goes on.
    if (gateway.address == std::array<uint8_t, 16>{}) continue;
    gateway.interface_index = if_nametoindex(name.c_str());
    // The first usable route in table order wins; metrics are not compared.
    return gateway;
  }
  return std::nullopt;
}

std::vector<Ipv4Adapter> ListIpv4Adapters() {
  std::vector<Ipv4Adapter> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  const std::map<std::string, uint32_t> gateways = DefaultRoutes();
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    // getifaddrs gives one entry per address, so an interface with two IPv4 addresses yields two
    // adapters. An entry without an address has a null ifa_addr.
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    Ipv4Adapter a;
    a.address = ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    if (it->ifa_netmask) {
      uint32_t mask = ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
      a.prefix_length = __builtin_popcount(mask);
    }
    // IFF_UP only says that the interface is switched on; IFF_RUNNING adds that it is operational,
    // so an unplugged cable counts as down.
    a.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
    a.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    const auto route = gateways.find(it->ifa_name);
    a.has_default_gateway = route != gateways.end();
    if (a.has_default_gateway) a.default_gateway = route->second;
    out.push_back(a);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace platform
