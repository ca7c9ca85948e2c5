// RosterUpdate payloads as a client parses them: every name comes out cleaned (1 to 32 bytes, no
// control byte, for a present seat), and a parsed roster survives encoding and parsing again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netplay/stream/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto roster = netplay::ParseRoster(data, size);
  if (!roster) return 0;
  for (int seat = 0; seat < netplay::kSeatCount; ++seat) {
    const std::string& name = roster->name[seat];
    if (name.size() > 32 || (roster->present[seat] && name.empty())) std::abort();
    for (unsigned char c : name) {
      if (c < 0x20) std::abort();
    }
  }
  const auto bytes = netplay::EncodeRoster(*roster);
  const auto again = netplay::ParseRoster(bytes.data(), bytes.size());
  if (!again || !(*again == *roster)) std::abort();
  return 0;
}
