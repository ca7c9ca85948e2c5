// The joining side of a lobby: mirrors the host's roster and chat, sends readiness and chat, and
// tells its owner when the game starts or the lobby is gone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "netplay/lobby/lobby_state.h"

namespace netplay {

enum class LobbyStatus { kInLobby = 0, kStarting = 1, kClosed = 2 };

class LobbyClient {
 public:
  virtual ~LobbyClient() = default;  // leaves the lobby
  virtual int Seat() const = 0;      // 1..3
  virtual LobbyState GetState() = 0;
  virtual std::vector<ChatLine> GetChat() = 0;  // oldest first
  // With message set, also copies the closing message (empty while in the lobby).
  virtual LobbyStatus GetStatus(std::string* message = nullptr) = 0;
  virtual void SetReady(bool ready) = 0;
  virtual void Say(const std::string& text) = 0;
};

// Why a join failed, for code that acts on it; the user reads the text beside it.
enum class JoinFailure {
  kNone,
  kUnreachable,  // the name did not resolve or no address took the connection in time
  kNoAnswer,     // connected, but no whole answer came in time
  kRefused,      // the lobby refused with a text of its own
  kInGame,       // the port already runs the game: join the game itself
  kNotALobby,
  kOther,
};

// Joins the lobby at address:port. Nothing and *error set when the join fails; a refusal gives
// the host's text ("in game" from a port that already runs the game). Connecting takes at most
// kConnectLimitMs over all the addresses of the name, the answer at most kFirstMessageWaitMs.
std::unique_ptr<LobbyClient> ConnectLobby(const std::string& address, uint16_t port,
                                          const std::string& player_name, std::string* error,
                                          JoinFailure* failure = nullptr);

// What a background join hands to the Join page.
struct JoinResult {
  std::unique_ptr<LobbyClient> client;  // empty on failure
  std::string error;
  JoinFailure failure = JoinFailure::kNone;
  std::string address;
  uint16_t port = 0;
};

}  // namespace netplay
