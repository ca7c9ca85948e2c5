#include "reach/upnp/public_address.h"

#include <cstdint>

#include "platform/socket.h"

namespace reach {

bool IsNonPublicAddress(const std::string& text) {
  // A NUL would end the text early for the address parser.
  if (text.find('\0') != std::string::npos) return true;
  const std::optional<uint32_t> parsed = platform::ParseIpv4(text);
  if (!parsed) return true;
  const uint32_t a = *parsed;
  struct Range {
    uint32_t base;
    int prefix;
  };
  static constexpr Range kNonPublic[] = {{0x0A000000, 8},  {0x7F000000, 8},  {0x64400000, 10},
                                         {0xAC100000, 12}, {0xC0A80000, 16}, {0x00000000, 32}};
  for (const Range& r : kNonPublic) {
    const uint32_t mask = ~uint32_t{0} << (32 - r.prefix);
    if ((a & mask) == r.base) return true;
  }
  return false;
}

}  // namespace reach
