// The options of quintora_net, read from its arguments (program path excluded).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace remote {

constexpr uint16_t kDefaultPort = 27360;
// Arguments are read through a 512-byte buffer on Windows; longer ones are refused everywhere.
constexpr size_t kMaxArgumentBytes = 511;

extern const char kUsageText[];

enum class Mode { kUsage, kJoin, kTestHost };

struct CommandLine {
  Mode mode = Mode::kUsage;
  std::string address;    // the --join value as given
  std::string join_host;  // parsed from address
  uint16_t join_port = kDefaultPort;
  uint16_t port = kDefaultPort;  // --port, the test host's listening port
  std::string name = "Player";
  int slot = 0;
  int wait = 0;
  bool stats = false;  // --stats: join mode starts with the statistics overlay shown
};

struct JoinAddress {
  std::string host;
  uint16_t port = kDefaultPort;
  bool ok = true;  // false when a port is given but is not a 16-bit number
};

// Host and port of a join address: "[v6]:port", "host:port", or a bare host (several colons
// count as a bare IPv6 address). The port starts at kDefaultPort.
JoinAddress ParseJoinAddress(const std::string& address);

// Decimal digits after optional white space and sign, like atoi; 0 without digits. Saturates
// at the ends of int.
int ReadLeadingInt(const std::string& text);

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

}  // namespace remote
