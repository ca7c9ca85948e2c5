// The LAN discovery datagrams on UDP port 27360: "QNTRA?" + u32 version asks, "QNTRA!" + a
// LobbyInfoBlob answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace netplay {

constexpr char kLanQueryMagic[] = "QNTRA?";
constexpr char kLanAnswerMagic[] = "QNTRA!";
constexpr size_t kLanMagicSize = 6;
constexpr size_t kLanQuerySize = 10;

inline bool StartsWithMagic(const uint8_t* data, size_t size, const char* magic) {
  return size >= kLanMagicSize && std::memcmp(data, magic, kLanMagicSize) == 0;
}

}  // namespace netplay
