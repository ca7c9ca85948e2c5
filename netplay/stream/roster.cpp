#include "netplay/stream/roster.h"

#include <algorithm>

#include "netplay/stream/player_name.h"

namespace netplay {

std::vector<uint8_t> EncodeRoster(const Roster& roster) {
  std::vector<uint8_t> out;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    const std::string& name = roster.name[seat];
    const size_t length = std::min<size_t>(name.size(), 255);
    out.push_back(roster.present[seat] ? 1 : 0);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), name.begin(), name.begin() + static_cast<ptrdiff_t>(length));
  }
  return out;
}

std::optional<Roster> ParseRoster(const uint8_t* data, size_t size) {
  Roster roster;
  size_t at = 0;
  for (int seat = 0; seat < kSeatCount; ++seat) {
    if (size - at < 2) return std::nullopt;
    const size_t length = data[at + 1];
    roster.present[seat] = data[at] != 0;
    at += 2;
    if (size - at < length) return std::nullopt;
    // Names reach the window title: cleaned as the host cleans them, whatever a host sends.
    const std::string name(reinterpret_cast<const char*>(data + at), length);
    if (roster.present[seat] || !name.empty()) roster.name[seat] = CleanPlayerName(name);
    at += length;
  }
  return roster;
}

}  // namespace netplay
