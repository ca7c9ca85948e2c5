// What the "Join with a code or address" field accepts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace netplay {

struct JoinTarget {
  std::string host;  // dotted IPv4, IPv6 literal or host name
  uint16_t port = 0;
  bool operator==(const JoinTarget&) const = default;
};

// A join code (without "."), "host:port", or a bare host (an IPv6 literal included) on the
// default port; surrounding spaces and tabs are ignored. Nothing for anything else.
std::optional<JoinTarget> ParseJoinTarget(const std::string& text);

}  // namespace netplay
