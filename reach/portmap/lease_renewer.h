// Keeps a router mapping that has a lifetime alive, and its IPv6 mapping: renews each at half
// its lifetime, by the protocol that made it, until stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "reach/upnp/router_port.h"

namespace reach {

class LeaseRenewer {
 public:
  // Stops and joins the thread. It never waits on the network: a renewal runs as a router job,
  // which the thread stops waiting for.
  virtual ~LeaseRenewer() = default;
  // Asks the thread to end, without waiting.
  virtual void RequestStop() = 0;
};

// The renewer's own thread keeps the times; each renewal is a router job (RouterLane). Nothing
// (null) when neither mapping is open with a lifetime.
std::unique_ptr<LeaseRenewer> StartLeaseRenewer(const RouterPort& mapping, uint16_t port,
                                                const std::string& internal_address);

}  // namespace reach
