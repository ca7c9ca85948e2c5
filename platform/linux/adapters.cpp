#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace platform {
namespace {

// Interfaces that carry a default route, from the kernel's IPv4 routing table.
std::set<std::string> InterfacesWithDefaultRoute() {
  std::set<std::string> out;
  std::ifstream routes("/proc/net/route");
  std::string line;
  std::getline(routes, line);  // header
  while (std::getline(routes, line)) {
    std::istringstream fields(line);
    std::string name, destination, gateway, flags, refcnt, use, metric, mask;
    if (!(fields >> name >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    if (destination == "00000000" && mask == "00000000") out.insert(name);
  }
  return out;
}

}  // namespace

std::vector<Ipv4Adapter> ListIpv4Adapters() {
  std::vector<Ipv4Adapter> out;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return out;
  const std::set<std::string> gateways = InterfacesWithDefaultRoute();
  for (ifaddrs* it = list; it; it = it->ifa_next) {
    if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
    Ipv4Adapter a;
    a.address = ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr);
    if (it->ifa_netmask) {
      uint32_t mask = ntohl(reinterpret_cast<sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr);
      a.prefix_length = __builtin_popcount(mask);
    }
    a.up = (it->ifa_flags & IFF_UP) && (it->ifa_flags & IFF_RUNNING);
    a.loopback = (it->ifa_flags & IFF_LOOPBACK) != 0;
    a.has_default_gateway = gateways.count(it->ifa_name) > 0;
    out.push_back(a);
  }
  freeifaddrs(list);
  return out;
}

}  // namespace platform
