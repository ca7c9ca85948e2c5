// Texts with a one-byte length in front, as the lobby's records carry them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace netplay {

// Longer texts are cut to their first 255 bytes.
inline void AppendShortText(std::vector<uint8_t>& out, const std::string& text) {
  const size_t n = std::min<size_t>(text.size(), 255);
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace netplay
