// VideoFrame payloads as a client handles them: the header, then the decoder on the rest.
// Half the inputs are flipped bits over a real keyframe, so the decoder sees streams that are
// nearly right, not only noise.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"

namespace {

std::vector<uint8_t> RealKeyframe() {
  std::vector<uint8_t> pixels(64 * 48 * 4);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> bytes;
  bool keyframe = false;
  if (auto encoder = netplay::CreateEncoder(64, 48, 30, 4000000)) {
    encoder->Encode(pixels.data(), 64 * 4, true, &bytes, &keyframe);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto decoder = netplay::CreateDecoder();
  static const std::vector<uint8_t> keyframe = RealKeyframe();
  const auto header = netplay::ParseVideoHeader(data, size);
  if (!header || !decoder) return 0;
  std::vector<uint8_t> picture(data + netplay::kVideoHeaderSize, data + size);
  if (!keyframe.empty() && !picture.empty() && (picture[0] & 1)) {
    std::vector<uint8_t> mutated = keyframe;
    for (size_t i = 1; i < picture.size(); ++i) mutated[(i * 131) % mutated.size()] ^= picture[i];
    picture.swap(mutated);
  }
  netplay::Frame frame;
  if (decoder->Decode(picture.data(), picture.size(), header->width, header->height, &frame)) {
    if (frame.width > header->width || frame.height > header->height ||
        frame.pixels.size() != size_t{frame.width} * frame.height * 4) {
      std::abort();
    }
  }
  return 0;
}
