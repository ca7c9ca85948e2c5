// The frame every lobby and stream message travels in:
// u32 little-endian payload length, u8 type, payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/socket.h"

namespace netplay {

constexpr uint32_t kMaxPayload = 8388608;  // longer announced payloads break the connection
constexpr size_t kSendChunk = 1048576;     // most bytes handed to one send call
constexpr size_t kFrameHeaderSize = 5;

struct Message {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

enum class ReadStatus { kOk, kClosed, kTooLarge, kTimedOut };

// Limits on one read. The time counts from the start of the read to its last byte, however
// slowly the peer sends; a peer cannot stretch it by trickling.
struct FrameLimits {
  uint32_t max_payload = kMaxPayload;
  int within_ms = -1;  // below 0: no time limit
};

// Reads one whole frame. The payload buffer grows as bytes arrive, so a header that announces
// a large payload costs nothing until the bytes are really sent.
ReadStatus ReadFrame(platform::Socket& socket, Message* message, const FrameLimits& limits = {});
inline bool ReadMessage(platform::Socket& socket, Message* message) {
  return ReadFrame(socket, message) == ReadStatus::kOk;
}

std::vector<uint8_t> EncodeFrame(uint8_t type, const void* payload, size_t size);

// Writes all bytes in calls of at most kSendChunk bytes; false when a send fails.
bool SendAll(platform::Socket& socket, const void* data, size_t size);

// Builds the frame in one buffer and writes it under the connection's send lock.
bool WriteFrame(platform::Socket& socket, std::mutex& send_lock, uint8_t type, const void* payload,
                size_t size);
inline bool WriteFrame(platform::Socket& socket, std::mutex& send_lock, uint8_t type,
                       const std::vector<uint8_t>& payload) {
  return WriteFrame(socket, send_lock, type, payload.data(), payload.size());
}
inline bool WriteFrame(platform::Socket& socket, std::mutex& send_lock, uint8_t type,
                       std::string_view payload) {
  return WriteFrame(socket, send_lock, type, payload.data(), payload.size());
}

}  // namespace netplay
