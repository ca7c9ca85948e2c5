#include "netplay/lobby/join_target.h"

#include <algorithm>

#include "netplay/lobby/join_code.h"
#include "netplay/lobby/lobby_protocol.h"

namespace netplay {

std::optional<JoinTarget> ParseJoinTarget(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::nullopt;
  const std::string trimmed = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (trimmed.find('.') == std::string::npos) {
    if (auto code = ParseJoinCode(trimmed)) return code;
  }
  if (trimmed.find_first_of(" \t\"") != std::string::npos) return std::nullopt;
  if (std::count(trimmed.begin(), trimmed.end(), ':') != 1) {
    return JoinTarget{trimmed, DefaultLobbyPort};
  }
  const size_t colon = trimmed.find(':');
  const std::string host = trimmed.substr(0, colon);
  const std::string port = trimmed.substr(colon + 1);
  if (host.empty() || port.empty() || port.size() > 5 ||
      !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int value = std::stoi(port);
  if (value < 1 || value > 65535) return std::nullopt;
  return JoinTarget{host, static_cast<uint16_t>(value)};
}

}  // namespace netplay
