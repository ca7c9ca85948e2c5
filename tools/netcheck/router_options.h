// The options that router-map and router-unmap share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "reach/portmap/port_mapping.h"

namespace netcheck {

struct RouterOptions {
  uint16_t port = 0;
  std::string internal_address;  // the first local address when not given
  bool open = true;
  reach::MethodChoice method = reach::MethodChoice::kAuto;
  uint32_t lifetime = reach::kPortControlLifetime;
  int hold_seconds = 0;
};

// --port P [--internal IP], and with mapping_options also --no-open, --method M,
// --lifetime S and --hold S. False on a usage error.
bool ParseRouterOptions(const std::vector<std::string>& args, bool mapping_options,
                        RouterOptions* options);

}  // namespace netcheck
