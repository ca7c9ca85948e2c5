// The one cleaning rule for names and texts taken from the user or the wire.
#pragma once

#include <string>
#include <string_view>

namespace netplay {

// Cuts to limit bytes (a UTF-8 sequence may be cut), turns bytes 0x00..0x1F into '?',
// and returns fallback when the result is empty.
std::string CleanWireText(std::string_view text, size_t limit, std::string_view fallback);

}  // namespace netplay
