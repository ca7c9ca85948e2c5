#include "platform/adapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
// after the socket headers
#include <iphlpapi.h>

#include <cstring>

namespace platform {

namespace {

// The adapters with their addresses of one family; empty when the system gives none.
std::vector<unsigned char> AdapterList(ULONG family) {
  const ULONG flags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                      GAA_FLAG_INCLUDE_GATEWAYS;
  ULONG size = 16384;
  std::vector<unsigned char> buffer(size);
  ULONG rc = GetAdaptersAddresses(family, flags, nullptr,
                                  reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  if (rc == ERROR_BUFFER_OVERFLOW) {  // size now holds what the list needs; one more try
    buffer.resize(size);
    rc = GetAdaptersAddresses(family, flags, nullptr,
                              reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  if (rc != NO_ERROR) buffer.clear();
  return buffer;
}

IP_ADAPTER_ADDRESSES* First(std::vector<unsigned char>& buffer) {
  return buffer.empty() ? nullptr : reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data());
}

}  // namespace

std::vector<std::string> ListGlobalIpv6Addresses() {
  std::vector<unsigned char> buffer = AdapterList(AF_INET6);
  std::vector<std::string> stable, temporary;
  for (auto* adapter = First(buffer); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (auto* u = adapter->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET6) continue;
      if (u->DadState != IpDadStatePreferred) continue;
      const auto* a = reinterpret_cast<sockaddr_in6*>(u->Address.lpSockaddr);
      if ((a->sin6_addr.s6_addr[0] & 0xE0) != 0x20) continue;
      char text[INET6_ADDRSTRLEN] = {};
      inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
      (u->SuffixOrigin == IpSuffixOriginRandom ? temporary : stable).push_back(text);
    }
  }
  return stable.empty() ? temporary : stable;
}

std::optional<Ipv6Gateway> Ipv6DefaultGateway() {
  std::vector<unsigned char> buffer = AdapterList(AF_INET6);
  for (auto* adapter = First(buffer); adapter; adapter = adapter->Next) {
    if (adapter->OperStatus != IfOperStatusUp) continue;
    for (auto* g = adapter->FirstGatewayAddress; g; g = g->Next) {
      if (!g->Address.lpSockaddr || g->Address.lpSockaddr->sa_family != AF_INET6) continue;
      const auto* a = reinterpret_cast<sockaddr_in6*>(g->Address.lpSockaddr);
      Ipv6Gateway gateway;
      std::memcpy(gateway.address.data(), &a->sin6_addr, gateway.address.size());
      gateway.interface_index = adapter->Ipv6IfIndex;
      return gateway;
    }
  }
  return std::nullopt;
}

std::vector<Ipv4Adapter> ListIpv4Adapters() {
  std::vector<Ipv4Adapter> out;
  std::vector<unsigned char> buffer = AdapterList(AF_INET);
  for (auto* adapter = First(buffer); adapter; adapter = adapter->Next) {
    bool gateway = false;
    uint32_t gateway_address = 0;
    for (auto* g = adapter->FirstGatewayAddress; g; g = g->Next) {
      if (!g->Address.lpSockaddr || g->Address.lpSockaddr->sa_family != AF_INET) continue;
      if (!gateway) {
        gateway_address =
            ntohl(reinterpret_cast<sockaddr_in*>(g->Address.lpSockaddr)->sin_addr.s_addr);
      }
      gateway = true;
    }
    for (auto* u = adapter->FirstUnicastAddress; u; u = u->Next) {
      if (!u->Address.lpSockaddr || u->Address.lpSockaddr->sa_family != AF_INET) continue;
      Ipv4Adapter a;
      a.address = ntohl(reinterpret_cast<sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr);
      a.prefix_length = u->OnLinkPrefixLength;
      a.up = adapter->OperStatus == IfOperStatusUp;
      a.loopback = adapter->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      a.has_default_gateway = gateway;
      a.default_gateway = gateway_address;
      out.push_back(a);
    }
  }
  return out;
}

}  // namespace platform
