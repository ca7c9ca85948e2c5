// Network-order integers for the port control messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace reach {

inline void AppendBig16(std::string* out, uint16_t v) {
  *out += static_cast<char>(v >> 8);
  *out += static_cast<char>(v);
}

inline void AppendBig32(std::string* out, uint32_t v) {
  AppendBig16(out, static_cast<uint16_t>(v >> 16));
  AppendBig16(out, static_cast<uint16_t>(v));
}

// The caller checks that the bytes are there.
inline uint16_t ReadBig16(std::string_view d, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) << 8 | static_cast<uint8_t>(d[at + 1]));
}

inline uint32_t ReadBig32(std::string_view d, size_t at) {
  return uint32_t{ReadBig16(d, at)} << 16 | ReadBig16(d, at + 2);
}

}  // namespace reach
