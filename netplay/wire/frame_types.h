// Every frame type that travels on a game port, and what both protocols share on it: a launcher
// may send its lobby join or information query to a port that already runs the game.
#pragma once

#include <cstdint>
#include <string_view>

namespace netplay {

enum FrameType : uint8_t {
  // The game stream.
  kFrameHello = 1,
  kFrameWelcome = 2,
  kFrameRefuse = 3,
  kFrameRosterUpdate = 4,
  kFrameInput = 5,
  kFrameVideo = 6,
  kFrameAudio = 7,
  kFrameKeyframeRequest = 8,
  // Compressed sound, for the peers that both ask for it after the Welcome.
  kFrameSoundOffer = 9,
  kFrameSoundChoice = 10,
  kFrameOpusChunk = 11,
  // The lobby.
  kFrameLobbyHello = 20,
  kFrameLobbyWelcome = 21,
  kFrameLobbyRefuse = 22,
  kFrameLobbyRoster = 23,
  kFrameLobbyReady = 24,
  kFrameLobbyChat = 25,
  kFrameLobbyStart = 26,
  kFrameInfoQuery = 27,
  kFrameInfoReply = 28,
};

// What a port that already runs the game answers to a lobby join.
constexpr std::string_view kRefuseInGame = "in game";

// The first frame of a new connection on a game port: a join, a Hello or a query, all tiny.
// Seated peers keep the full payload limit.
constexpr int kFirstFrameWaitMs = 5000;
constexpr uint32_t kFirstFramePayloadLimit = 1024;

// A lobby connection whose peer stopped answering at the TCP level ends after about this long.
constexpr int kDeadPeerMs = 10000;

}  // namespace netplay
