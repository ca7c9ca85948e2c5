// netcheck router-map: asks the router for its external address and to forward a TCP port.
#include "reach/upnp/router_line.h"
#include "reach/upnp/router_port.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/router_options.h"

namespace {

int RouterMap(const std::vector<std::string>& args) {
  netcheck::RouterOptions options;
  if (!netcheck::ParseRouterOptions(args, true, &options))
    return netcheck::UsageError("router-map");
  const netplay::RouterPort result =
      netplay::MapRouterPort(options.port, options.internal_address, options.open);
  netcheck::Say(std::string("opened ") + (result.opened ? "yes" : "no"));
  netcheck::Say("external address " + result.external_address);
  if (!result.message.empty()) netcheck::Say("message " + result.message);
  netcheck::Say(netplay::RouterLine(options.port, false, result, options.internal_address,
                                    netplay::PublicAddress(result, "")));
  return result.message.empty() ? netcheck::kOk : netcheck::kFailed;
}

netcheck::Register reg({"router-map", "--port P [--internal IP] [--no-open]", RouterMap});

}  // namespace
