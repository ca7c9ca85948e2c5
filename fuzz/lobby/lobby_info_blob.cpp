// Decodes arbitrary bytes as a lobby description and checks the decoded limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netplay/lobby/lobby_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto info = netplay::DecodeLobbyInfoBlob(data, size);
  if (info && (info->players > 4 || info->port == 0 || info->name.size() > 40 ||
               info->host_name.size() > 32 || info->name.empty() || info->host_name.empty())) {
    std::abort();
  }
  return 0;
}
