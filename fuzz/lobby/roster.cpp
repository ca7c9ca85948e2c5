// Applies arbitrary bytes as a roster; a re-encoding of the result must decode to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "netplay/lobby/lobby_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  netplay::LobbyState state;
  netplay::DecodeRoster(data, size, &state);
  const std::vector<uint8_t> again = netplay::EncodeRoster(state);
  netplay::LobbyState copy;
  netplay::DecodeRoster(again.data(), again.size(), &copy);
  if (copy.name != state.name || copy.player_names != state.player_names ||
      copy.seated != state.seated || copy.ready != state.ready) {
    std::abort();
  }
  return 0;
}
