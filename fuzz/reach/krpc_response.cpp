// Arbitrary datagrams read as get_peers answers and announce acknowledgements.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reach/dht/krpc.h"

// Traps if an accepted get_peers answer has a transaction id that isn't 2 bytes, a node id that
// isn't 20, or an own id that is neither empty nor 20.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  reach::GetPeersResponse response;
  if (reach::ReadGetPeersResponse(datagram, &response)) {
    if (response.transaction_id.size() != 2) __builtin_trap();
    if (!response.id.empty() && response.id.size() != 20) __builtin_trap();
    for (const auto& node : response.nodes) {
      if (node.id.size() != 20) __builtin_trap();
    }
  }
  // The result is ignored; this only has to return.
  reach::IsAnnounceAck(datagram);
  return 0;
}
