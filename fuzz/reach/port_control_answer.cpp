// Whatever comes back from the gateway's NAT-PMP/PCP port, read as a PCP MAP answer and as a
// NAT-PMP answer, as the client reads every datagram it gets there.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reach/portmap/natpmp_message.h"
#include "reach/portmap/pcp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  if (const auto pcp = netplay::ParsePcpMapAnswer(datagram)) {
    if (pcp->has_payload && size < netplay::kPcpMapSize) __builtin_trap();
    if (pcp->version == netplay::kPcpVersion && !pcp->has_payload &&
        pcp->result == netplay::kPcpSuccess) {
      __builtin_trap();  // a success must name the mapping
    }
    netplay::MappedIpv4(pcp->external_address);
  }
  if (const auto natpmp = netplay::ParseNatPmpAnswer(datagram)) {
    if (natpmp->result == netplay::kNatPmpSuccess && size < 12) __builtin_trap();
  }
  return 0;
}
