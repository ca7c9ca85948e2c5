/*
 * Reads and writes length-prefixed frames on a stream socket. A read takes the five header bytes,
 * then the payload in steps, all against one deadline fixed at the start. A write builds header
 * and payload in one buffer and loops until the socket has taken all of it. After any read status
 * but kOk the stream may stand in the middle of a frame, so the next read could not find a header.
 */
#include "netplay/wire/frame.h"

#include <algorithm>
#include <cstring>

#include "netplay/wire/little_endian.h"
#include "platform/clock.h"

namespace netplay {
namespace {

// deadline_ms is a monotonic time, or below 0 for none.
ReadStatus ReceiveExactly(platform::Socket& socket, uint8_t* out, size_t size,
                          int64_t deadline_ms) {
  while (size > 0) {
    if (deadline_ms >= 0) {
      // Worked out anew on each pass, so trickling bytes use up one budget: with 5000 ms allowed
      // and 3000 gone, the next wait is at most 2000.
      const int64_t left = deadline_ms - platform::MonotonicMillis();
      if (left <= 0) return ReadStatus::kTimedOut;
      const int ready = socket.WaitReadable(static_cast<int>(left));
      if (ready == 0) return ReadStatus::kTimedOut;
      if (ready < 0) return ReadStatus::kClosed;
    }
    long n = socket.Receive(out, std::min(size, kSendChunk));
    if (n <= 0) return ReadStatus::kClosed;
    out += n;
    size -= static_cast<size_t>(n);
  }
  return ReadStatus::kOk;
}

}  // namespace

ReadStatus ReadFrame(platform::Socket& socket, Message* message, const FrameLimits& limits) {
  const int64_t deadline =
      limits.within_ms < 0 ? -1 : platform::MonotonicMillis() + limits.within_ms;
  uint8_t header[kFrameHeaderSize];
  if (ReadStatus s = ReceiveExactly(socket, header, sizeof header, deadline);
      s != ReadStatus::kOk) {
    return s;
  }
  const uint32_t length = ReadU32(header);
  // Checked before the payload buffer grows. A caller can lower the limit but not raise it past
  // kMaxPayload.
  if (length > std::min(limits.max_payload, kMaxPayload)) return ReadStatus::kTooLarge;
  message->type = header[4];
  message->payload.clear();
  size_t have = 0;
  // A payload of 200000 bytes arrives in steps of 65536, 65536 and 68928.
  while (have < length) {
    // Grow with what has really arrived: a header alone costs 64 KiB at most, and the buffer
    // doubles up to steps of kSendChunk as the bytes come.
    const size_t step =
        std::min<size_t>({length - have, std::max<size_t>(have, 65536), kSendChunk});
    message->payload.resize(have + step);
    if (ReadStatus s = ReceiveExactly(socket, message->payload.data() + have, step, deadline);
        s != ReadStatus::kOk) {
      return s;
    }
    have += step;
  }
  return ReadStatus::kOk;
}

std::vector<uint8_t> EncodeFrame(uint8_t type, const void* payload, size_t size) {
  std::vector<uint8_t> frame(kFrameHeaderSize + size);
  WriteU32(frame.data(), static_cast<uint32_t>(size));
  frame[4] = type;
  // An empty payload may come with a null pointer, which memcpy must not be given.
  if (size) std::memcpy(frame.data() + kFrameHeaderSize, payload, size);
  return frame;
}

bool SendAll(platform::Socket& socket, const void* data, size_t size) {
  auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    long n = socket.Send(bytes, std::min(size, kSendChunk));
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFrame(platform::Socket& socket, std::mutex& send_lock, uint8_t type, const void* payload,
                size_t size) {
  const std::vector<uint8_t> frame = EncodeFrame(type, payload, size);
  // Held across every send call of the frame, so that frames from two threads cannot mix on the
  // wire.
  std::lock_guard<std::mutex> lock(send_lock);
  return SendAll(socket, frame.data(), frame.size());
}

}  // namespace netplay
