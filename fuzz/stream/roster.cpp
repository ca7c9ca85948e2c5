// RosterUpdate payloads as a client parses them; a parsed roster must encode back to its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netplay/stream/roster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto roster = netplay::ParseRoster(data, size);
  if (!roster) return 0;
  auto bytes = netplay::EncodeRoster(*roster);
  if (bytes.size() > size) std::abort();
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Present bytes are normalised to 0 or 1; every other byte is kept.
    const bool present_byte = bytes[i] <= 1 && (data[i] != 0) == (bytes[i] == 1);
    if (bytes[i] != data[i] && !present_byte) std::abort();
  }
  return 0;
}
