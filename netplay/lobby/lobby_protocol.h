// Constants, message numbers and the fixed texts of the lobby protocol.
#pragma once

#include <cstdint>

namespace netplay {

constexpr uint16_t DefaultLobbyPort = 27360;  // TCP lobbies and games; UDP LAN discovery
constexpr uint32_t LobbyProtocolVersion = 1;
constexpr int kLobbySeats = 4;  // seat 0 is the host
constexpr int kFirstMessageWaitMs = 5000;
constexpr size_t kChatHistoryLines = 100;

constexpr size_t kPlayerNameLimit = 32;
constexpr size_t kLobbyNameLimit = 40;
constexpr size_t kChatTextLimit = 200;
constexpr size_t kRefusalTextLimit = 120;
constexpr const char* kPlayerNameFallback = "Player";
constexpr const char* kLobbyNameFallback = "Quintora";

// Lobby message types; 1 to 8 on the same frame belong to the game stream.
enum LobbyMessage : uint8_t {
  LobbyHello = 20,
  LobbyWelcome = 21,
  LobbyRefuse = 22,
  LobbyRoster = 23,
  LobbyReady = 24,
  LobbyChat = 25,
  LobbyStart = 26,
  InfoQuery = 27,
  InfoReply = 28,
};

constexpr const char* kRefuseVersion = "This lobby is running a different version of the game.";
constexpr const char* kRefuseStarting = "The game is already starting.";
constexpr const char* kRefuseFull = "The lobby is full.";
constexpr const char* kRefuseKicked = "The host removed you from the lobby.";
// What a port that already runs the game answers to a LobbyHello.
constexpr const char* kRefuseInGame = "in game";

}  // namespace netplay
