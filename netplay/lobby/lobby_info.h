// One lobby as seen from outside, and its binary form (the kInfoReply payload and the body of a
// LAN answer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace netplay {

struct LobbyInfo {
  std::string address;  // where it was reached; never sent
  uint16_t port = 27360;
  std::string name;
  std::string host_name;
  int players = 0;  // 0..4, host included
  bool playing = false;
  uint32_t instance_id = 0;
};

// This process's identifier, drawn once from the system's random source on first use.
uint32_t ProcessInstanceId();

// Every blob carries ProcessInstanceId(), whatever info.instance_id holds.
std::vector<uint8_t> EncodeLobbyInfoBlob(const LobbyInfo& info);
// Nothing for an invalid blob; address stays empty for the receiver to set.
std::optional<LobbyInfo> DecodeLobbyInfoBlob(const uint8_t* data, size_t size);

// The Join page's game-list row texts for one lobby.
std::string LobbyRowTitle(const LobbyInfo& info);
std::string LobbyRowSubtitle(const LobbyInfo& info);

}  // namespace netplay
