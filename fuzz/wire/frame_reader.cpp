// Feeds arbitrary bytes to the frame reader through a real socket pair, with and without the
// limits a game port puts on a stranger's first frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "netplay/wire/frame.h"
#include "netplay/wire/frame_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::Socket a, b;
  if (!platform::SocketPair(&a, &b)) return 0;
  // Stay below the loopback buffer, so the write never waits for the reader.
  netplay::SendAll(a, data, std::min<size_t>(size, 65536));
  a.Shutdown();
  netplay::Message m;
  const netplay::FrameLimits first{netplay::kFirstFramePayloadLimit, 1000};
  if (size > 0 && data[0] & 1) {
    if (netplay::ReadFrame(b, &m, first) != netplay::ReadStatus::kOk) return 0;
  }
  while (netplay::ReadFrame(b, &m) == netplay::ReadStatus::kOk) {
  }
  return 0;
}
