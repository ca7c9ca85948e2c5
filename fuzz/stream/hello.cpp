// First messages as a stream host reads them: Hello and the name taken from it, and Input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "netplay/stream/pad_state.h"
#include "netplay/stream/player_name.h"
#include "netplay/stream/stream_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto hello = netplay::ParseHello(data, size)) {
    const std::string name = netplay::CleanPlayerName(hello->name);
    if (name.empty() || name.size() > netplay::kPlayerNameLimit) std::abort();
    for (char c : name) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
  }
  if (size == netplay::kPadStateSize) {
    uint8_t again[netplay::kPadStateSize];
    netplay::EncodePadState(netplay::DecodePadState(data), again);
    if (std::memcmp(again, data, size) != 0) std::abort();
  }
  return 0;
}
