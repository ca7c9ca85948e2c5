// netcheck router-map: asks the router for its external address and to forward a TCP port,
// by the method chosen, and for this computer's global IPv6 address to open the port in the
// router's IPv6 firewall; with --hold it keeps the mappings, renewing them, then removes them.
#include <chrono>
#include <future>
#include <thread>

#include "platform/adapters.h"
#include "reach/portmap/lease_renewer.h"
#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_lane.h"
#include "reach/upnp/router_line.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/router_options.h"

namespace {

int RouterMap(const std::vector<std::string>& args) {
  netcheck::RouterOptions options;
  if (!netcheck::ParseRouterOptions(args, true, &options)) {
    return netcheck::UsageError("router-map");
  }
  reach::PortMapRequest request;
  request.port = options.port;
  request.internal_address = options.internal_address;
  request.open = options.open;
  request.method = options.method;
  request.lifetime = options.lifetime;
  const std::vector<std::string> ipv6 = platform::ListGlobalIpv6Addresses();
  if (!ipv6.empty()) request.ipv6_address = ipv6.front();
  const reach::RouterPort result = reach::MapPort(request);
  netcheck::Say(std::string("opened ") + (result.opened ? "yes" : "no"));
  netcheck::Say("external address " + result.external_address);
  netcheck::Say(std::string("method ") +
                (result.method ? reach::MethodName(*result.method) : "none"));
  if (result.opened) netcheck::Say("lifetime " + std::to_string(result.lifetime));
  if (!result.message.empty()) netcheck::Say("message " + result.message);
  if (!result.ipv6_address.empty()) {
    netcheck::Say("ipv6 address " + result.ipv6_address);
    netcheck::Say(std::string("ipv6 opened ") + (result.ipv6.empty() ? "no" : "yes"));
  }
  netcheck::Say(reach::RouterLine(options.port, false, result, options.internal_address,
                                  reach::PublicAddress(result, "")));
  if (options.hold_seconds > 0 && (result.opened || !result.ipv6.empty())) {
    {
      const auto renewer = reach::StartLeaseRenewer(result, options.port, options.internal_address);
      std::this_thread::sleep_for(std::chrono::seconds(options.hold_seconds));
      if (renewer) renewer->RequestStop();
    }
    // Behind a renewal the stopped renewer may have left running.
    std::promise<void> removed;
    reach::RouterLane().Post([&] {
      reach::UnmapPort(result, options.port, options.internal_address);
      removed.set_value();
    });
    removed.get_future().wait();
    netcheck::Say("removed");
  }
  return result.message.empty() ? netcheck::kOk : netcheck::kFailed;
}

netcheck::Register reg({"router-map",
                        "--port P [--internal IP] [--no-open] [--method upnp|pcp|natpmp|auto] "
                        "[--lifetime S] [--hold S]",
                        RouterMap});

}  // namespace
