// Constants, message numbers and the fixed texts of the lobby protocol.
#pragma once

#include <cstdint>

#include "netplay/wire/frame_types.h"

namespace netplay {

constexpr uint16_t DefaultLobbyPort = 27360;  // TCP lobbies and games; UDP LAN discovery
constexpr uint32_t LobbyProtocolVersion = 1;
constexpr int kLobbySeats = 4;  // seat 0 is the host
constexpr int kFirstMessageWaitMs = kFirstFrameWaitMs;
constexpr size_t kChatHistoryLines = 100;

constexpr size_t kPlayerNameLimit = 32;
constexpr size_t kLobbyNameLimit = 40;
constexpr size_t kChatTextLimit = 200;
constexpr size_t kRefusalTextLimit = 120;
constexpr const char* kPlayerNameFallback = "Player";
constexpr const char* kLobbyNameFallback = "Quintora";

// Lobby message types; 1 to 8 on the same frame belong to the game stream.
enum LobbyMessage : uint8_t {
  kLobbyHello = kFrameLobbyHello,
  kLobbyWelcome = kFrameLobbyWelcome,
  kLobbyRefuse = kFrameLobbyRefuse,
  kLobbyRoster = kFrameLobbyRoster,
  kLobbyReady = kFrameLobbyReady,
  kLobbyChat = kFrameLobbyChat,
  kLobbyStart = kFrameLobbyStart,
  kInfoQuery = kFrameInfoQuery,
  kInfoReply = kFrameInfoReply,
};

constexpr const char* kRefuseVersion = "This lobby is running a different version of the game.";
constexpr const char* kRefuseStarting = "The game is already starting.";
constexpr const char* kRefuseFull = "The lobby is full.";
constexpr const char* kRefuseKicked = "The host removed you from the lobby.";

}  // namespace netplay
