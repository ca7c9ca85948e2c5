// Who sits in the four seats: seat 0 is the hosting machine's player, 1 to 3 remote players.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace netplay {

constexpr int kSeatCount = 4;

struct Roster {
  std::array<bool, kSeatCount> present{};
  std::array<std::string, kSeatCount> name{};

  bool operator==(const Roster&) const = default;
};

// RosterUpdate payload: per seat a present byte, a name length byte and the name bytes.
// Names longer than 255 bytes are cut (cleaned names are at most 32).
std::vector<uint8_t> EncodeRoster(const Roster& roster);
// Empty when any of the four entries does not fit in the payload; bytes after them are ignored.
std::optional<Roster> ParseRoster(const uint8_t* data, size_t size);

}  // namespace netplay
