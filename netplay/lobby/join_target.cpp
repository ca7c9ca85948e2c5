/*
 * Turns typed text into a host and port by trying the join code first and the address forms after
 * it; no name is looked up here.
 */
#include "netplay/lobby/join_target.h"

#include <algorithm>

#include "netplay/lobby/join_code.h"
#include "netplay/lobby/lobby_protocol.h"

namespace netplay {

std::optional<JoinTarget> ParseJoinTarget(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  // Text that fails as a code goes on as an address, so a plain name such as "localhost" still
  // works.
  if (trimmed.find('.') == std::string::npos) {
    if (auto code = ParseJoinCode(trimmed)) return code;
  }
  if (trimmed.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
  std::string host, port;
  if (trimmed.front() == '[') {
    // An IPv6 address in brackets, with a port after them or none.
    const size_t close = trimmed.find(']');
    if (close == std::string::npos || trimmed.find_first_of("[]", close + 1) != std::string::npos) {
      return std::nullopt;
    }
    host = trimmed.substr(1, close - 1);
    if (host.empty() || host.find('[') != std::string::npos) return std::nullopt;
    if (close + 1 == trimmed.size()) return JoinTarget{host, DefaultLobbyPort};
    if (trimmed[close + 1] != ':') return std::nullopt;
    // In "[::1]:80" the bracket closes at 4 and the port starts at 6.
    port = trimmed.substr(close + 2);
  } else if (std::count(trimmed.begin(), trimmed.end(), ':') != 1) {
    // No colon means a bare host; two or more, as in "::1", mean an IPv6 literal without a port.
    return JoinTarget{trimmed, DefaultLobbyPort};
  } else {
    const size_t colon = trimmed.find(':');
    host = trimmed.substr(0, colon);
    port = trimmed.substr(colon + 1);
  }
  // Five digits at most keep std::stoi within int: 99999 converts and then fails the range check.
  if (host.empty() || port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int value = std::stoi(port);
  if (value < 1 || value > 65535) return std::nullopt;
  return JoinTarget{host, static_cast<uint16_t>(value)};
}

}  // namespace netplay
