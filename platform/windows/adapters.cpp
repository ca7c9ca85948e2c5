#include "platform/adapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after the socket headers
#include <iphlpapi.h>

namespace platform {

std::vector<Ipv4Adapter> ListIpv4Adapters() {
  std::vector<Ipv4Adapter> out;
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                      GAA_FLAG_INCLUDE_GATEWAYS;
  ULONG size = 16384;
  std::vector<unsigned char> buffer(size);
  auto* list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
  ULONG rc = GetAdaptersAddresses(AF_INET, flags, nullptr, list, &size);
  if (rc == ERROR_BUFFER_OVERFLOW) {  // size now holds what the list needs; one more try
    buffer.resize(size);
    list = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
    rc = GetAdaptersAddresses(AF_INET, flags, nullptr, list, &size);
  }
  if (rc != NO_ERROR) return out;
  for (auto* adapter = list; adapter; adapter = adapter->Next) {
    bool gateway = false;
    for (auto* g = adapter->FirstGatewayAddress; g; g = g->Next) {
      if (g->Address.lpSockaddr && g->Address.lpSockaddr->sa_family == AF_INET) gateway = true;
    }
    for (auto* u = adapter->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      Ipv4Adapter a;
      a.address = ntohl(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
      a.prefix_length = u->OnLinkPrefixLength;
      a.up = adapter->OperStatus == IfOperStatusUp;
      a.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      a.has_default_gateway = gateway;
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace platform
