// Join codes: an IPv4 address and port as ten Crockford base-32 digits, "XXXXX-XXXXX".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "netplay/lobby/join_target.h"

namespace netplay {

// Empty when address is not a dotted IPv4 address.
std::string MakeJoinCode(const std::string& address, uint16_t port);

// Spaces and "-" are skipped anywhere; case is ignored; O reads as 0, I and L as 1.
std::optional<JoinTarget> ParseJoinCode(const std::string& text);

}  // namespace netplay
