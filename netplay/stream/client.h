// The remote player's end of the stream: takes a seat, receives roster, pictures and sound on
// its own thread, and sends the player's controller state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "netplay/stream/frame.h"
#include "netplay/stream/pad_state.h"
#include "netplay/stream/roster.h"
#include "netplay/stream/sound_messages.h"

namespace netplay {

// Called on the client's receive thread, one at a time, in message order. Each may be empty.
struct ClientCallbacks {
  std::function<void(const Frame&)> on_frame;
  std::function<void(const int16_t* samples, uint32_t frame_count)> on_audio;
  std::function<void(const Roster&)> on_roster;
  std::function<void(const std::string& reason)> on_disconnected;
};

// Why Connect failed, for code that acts on it (a join that waits for its host retries an
// unreachable one); the user reads the text beside it.
enum class ConnectFailure { kNone, kNotFound, kUnreachable, kHandshake };

// Counts since the connection started, for players who want to see why a game stutters.
struct ClientStats {
  uint64_t pictures_received = 0;                // VideoFrame messages
  uint64_t pictures_decoded = 0;                 // pictures handed to on_frame
  uint64_t bytes_received = 0;                   // whole messages, headers included
  int64_t decode_ns = 0;                         // time spent decoding, all pictures together
  SoundFormat sound_format = SoundFormat::kPcm;  // what the host sends now
  uint64_t sound_bytes_received = 0;             // sound messages, headers included
  std::optional<int64_t> round_trip_us;          // the connection's, when the OS tells
};

// How long one connect attempt may take before it counts as unreachable.
constexpr int kConnectLimitMs = 4000;
// With nothing heard from the host and nothing of ours acknowledged for this long, the link is
// dead: a host that runs sends sound many times a second and its TCP acknowledges our input.
constexpr int64_t kSilentLinkNs = 4000000000;
// Where the OS does not tell about acknowledgements, silence alone counts, after longer.
constexpr int64_t kSilentLinkWithoutAcksNs = 10000000000;

class Client {
 public:
  // address: a host name or numeric IPv4/IPv6 address without brackets or port. Blocks until
  // the handshake is over (each address gets kConnectLimitMs, the answer 5 s); a set *cancel
  // ends it early. Null with *error (and *failure, when given) set on failure. Once seated it
  // offers compressed sound, unless QUINTORA_SOUND is "pcm" (to compare, or for a host that
  // mishandles the offer).
  static std::unique_ptr<Client> Connect(const std::string& address, uint16_t port,
                                         const std::string& name, int wanted_seat,
                                         ClientCallbacks callbacks, std::string* error,
                                         ConnectFailure* failure = nullptr,
                                         const std::atomic<bool>* cancel = nullptr);

  // Ends the connection; no callback runs after it returns. Never call it from a callback.
  virtual ~Client() = default;
  virtual int Seat() = 0;
  // Call as often as wanted: sends when the state changed, else at most every 100 ms. The
  // client itself repeats the last state every 100 ms when its owner calls too seldom.
  virtual void SendInput(const PadState& pad) = 0;
  virtual ClientStats Stats() = 0;
};

}  // namespace netplay
