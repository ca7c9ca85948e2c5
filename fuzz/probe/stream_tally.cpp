// What a probe joiner reads from a host it does not know: sound chunk payloads and decoded
// pictures of any size, through the tally and its figures.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/netcheck/probe/probe_signal.h"
#include "tools/netcheck/probe/stream_tally.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  netcheck::StreamTally tally(0, 0, data[0] & 3);
  tally.Press(1);
  // The rest as one sound chunk (whole frames, as the joiner hands them over)...
  std::vector<int16_t> samples((size - 4) / 4 * 2);
  if (!samples.empty()) {
    std::memcpy(samples.data(), data + 4, samples.size() * 2);
    tally.Sound(samples.data(), static_cast<uint32_t>(samples.size() / 2), 2);
  }
  // ...and as a picture whose size the first bytes give, its pixels as many as the decoder
  // would have made.
  netplay::Frame frame;
  frame.width = data[1] * 8u;
  frame.height = data[2] * 8u;
  frame.pixels.assign(data + 4, data + size);
  frame.pixels.resize(size_t{frame.width} * frame.height * 4);
  tally.Picture(frame, 3);
  tally.Figures(4, data[3] & 1);
  return 0;
}
