// The remote player's end of the stream: takes a seat, receives roster, pictures and sound on
// its own thread, and sends the player's controller state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "netplay/stream/frame.h"
#include "netplay/stream/pad_state.h"
#include "netplay/stream/roster.h"

namespace netplay {

// Called on the client's receive thread, one at a time, in message order. Each may be empty.
struct ClientCallbacks {
  std::function<void(const Frame&)> on_frame;
  std::function<void(const int16_t* samples, uint32_t frame_count)> on_audio;
  std::function<void(const Roster&)> on_roster;
  std::function<void(const std::string& reason)> on_disconnected;
};

class Client {
 public:
  // address: a host name or numeric IPv4/IPv6 address without brackets or port. Blocks until
  // the handshake is over. Null with *error set on failure.
  static std::unique_ptr<Client> Connect(const std::string& address, uint16_t port,
                                         const std::string& name, int wanted_seat,
                                         ClientCallbacks callbacks, std::string* error);

  // Ends the connection; no callback runs after it returns. Never call it from a callback.
  virtual ~Client() = default;
  virtual int Seat() = 0;
  // Call as often as wanted: sends when the state changed, else at most every 100 ms.
  virtual void SendInput(const PadState& pad) = 0;
};

}  // namespace netplay
