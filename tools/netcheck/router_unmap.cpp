// netcheck router-unmap: deletes the router's forwarding of a TCP port.
#include "reach/upnp/router_port.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/router_options.h"

namespace {

int RouterUnmap(const std::vector<std::string>& args) {
  netcheck::RouterOptions options;
  // Passing false makes --no-open, --method, --lifetime and --hold usage errors here. --port is
  // still required, and the internal address is looked up when --internal is absent.
  if (!netcheck::ParseRouterOptions(args, false, &options)) {
    return netcheck::UsageError("router-unmap");
  }
  reach::UnmapRouterPort(options.port, options.internal_address);
  netcheck::Say("unmapped " + std::to_string(options.port));
  return netcheck::kOk;
}

netcheck::Register reg({"router-unmap", "--port P [--internal IP]", RouterUnmap});

}  // namespace
