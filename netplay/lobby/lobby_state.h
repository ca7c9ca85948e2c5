// A lobby's seats and chat, and their encodings on the lobby connection.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "netplay/lobby/lobby_protocol.h"

namespace netplay {

struct LobbyState {
  std::string name;
  std::array<bool, kLobbySeats> seated{};
  std::array<bool, kLobbySeats> ready{};
  std::array<std::string, kLobbySeats> player_names;

  int SeatedCount() const;
};

struct ChatLine {
  int slot = -1;  // -1 for a system line, else the sender's seat
  std::string name;
  std::string text;
};

std::vector<uint8_t> EncodeRoster(const LobbyState& state);
// Lenient: applies every field whose bytes are present and keeps the rest of *state.
// Names are stored as received.
void DecodeRoster(const uint8_t* data, size_t size, LobbyState* state);

std::vector<uint8_t> EncodeChatLine(const ChatLine& line);
// False for a malformed line. The text is cleaned (200 bytes) and may be empty.
bool DecodeChatLine(const uint8_t* data, size_t size, ChatLine* line);

}  // namespace netplay
