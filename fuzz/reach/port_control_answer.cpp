// Whatever comes back from the gateway's NAT-PMP/PCP port, read as a PCP MAP answer and as a
// NAT-PMP answer, as the client reads every datagram it gets there.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reach/portmap/natpmp_message.h"
#include "reach/portmap/pcp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view datagram(reinterpret_cast<const char*>(data), size);
  if (const auto pcp = reach::ParsePcpMapAnswer(datagram)) {
    if (pcp->has_payload && size < reach::kPcpMapSize) __builtin_trap();
    if (pcp->version == reach::kPcpVersion && !pcp->has_payload &&
        pcp->result == reach::kPcpSuccess) {
      __builtin_trap();  // a success must name the mapping
    }
    reach::MappedIpv4(pcp->external_address);
  }
  if (const auto natpmp = reach::ParseNatPmpAnswer(datagram)) {
    if (natpmp->result == reach::kNatPmpSuccess && size < 12) __builtin_trap();
  }
  return 0;
}
