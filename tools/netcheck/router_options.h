// The options that router-map and router-unmap share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace netcheck {

struct RouterOptions {
  uint16_t port = 0;
  std::string internal_address;  // the first local address when not given
  bool open = true;
};

// --port P [--internal IP], and --no-open when allow_no_open. False on a usage error.
bool ParseRouterOptions(const std::vector<std::string>& args, bool allow_no_open,
                        RouterOptions* options);

}  // namespace netcheck
