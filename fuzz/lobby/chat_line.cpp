// Decodes arbitrary bytes as a chat line from the host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netplay/lobby/lobby_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netplay::ChatLine line;
  if (netplay::DecodeChatLine(data, size, &line)) {
    if (line.text.size() > 200 || line.name.size() > 255 || line.slot < -1 || line.slot > 254) {
      std::abort();
    }
    for (char c : line.text) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
  }
  return 0;
}
