// The name rule of the stream: what either end sends or stores as a player's name.
#pragma once

#include <string>
#include <string_view>

namespace netplay {

constexpr size_t kPlayerNameLimit = 32;

// First 32 bytes, control bytes as "?", "Player" when empty.
std::string CleanPlayerName(std::string_view name);

}  // namespace netplay
