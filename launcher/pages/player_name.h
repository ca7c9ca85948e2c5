// Player and lobby names as the settings keep them.
#pragma once

#include <string>
#include <string_view>

namespace launcher {

inline constexpr size_t kMaxNameBytes = 32;

// Drops control bytes, double quotes and backslashes; with trim, spaces at both ends; then cuts
// to 32 bytes without leaving a broken UTF-8 character at the end.
std::string SanitizeName(std::string_view text, bool trim);
// The account name, cleaned; "Player" when there is none.
std::string DefaultPlayerName();

}  // namespace launcher
