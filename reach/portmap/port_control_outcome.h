// What a PCP or NAT-PMP server made of one request.
#pragma once

#include <cstdint>
#include <string>

#include "platform/socket.h"

namespace reach {

enum class PortControlEnd {
  kDone,         // the server did what was asked
  kRefused,      // it answered with an error: result_code
  kNoAnswer,     // nothing came back, or nothing listens on the gateway's port
  kUnsupported,  // it speaks another version of the protocol
};

struct PortControlOutcome {
  PortControlEnd end = PortControlEnd::kNoAnswer;
  int result_code = 0;
  std::string external_address;  // empty when the answer gave none
  uint16_t external_port = 0;
  uint32_t lifetime = 0;  // seconds the server granted
};

// Where requests come from (this computer's address, port 0) and go to (the gateway's 5351).
struct PortControlTarget {
  platform::SocketAddress local;
  platform::SocketAddress server;
};

}  // namespace reach
