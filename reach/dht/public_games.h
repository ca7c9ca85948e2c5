// The meeting point of public games on the DHT: one info-hash every launcher shares.
#pragma once

#include <string_view>

namespace reach {

inline constexpr std::string_view kPublicGamesInfoHash{
    "\x3F\xB3\xC4\x87\x8D\xD3\x37\x83\x1B\x86\x2C\xF8\x35\xBE\x3F\xD5\x64\x5B\x6B\x07", 20};

}  // namespace reach
