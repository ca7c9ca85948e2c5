// On Linux the codecs are x264 and libavcodec; they need no per-thread start-up.
#include "netplay/stream/video_codecs.h"

namespace netplay {

bool StartVideoCoding() { return true; }

std::unique_ptr<VideoEncoder> CreateEncoder(uint32_t width, uint32_t height, uint32_t frame_rate,
                                            uint32_t bit_rate) {
  if (ChosenCodecs() == CodecChoice::kNone) return nullptr;
  return CreateX264Encoder(width, height, frame_rate, bit_rate);
}

std::unique_ptr<VideoDecoder> CreateDecoder() {
  if (ChosenCodecs() == CodecChoice::kNone) return nullptr;
  return CreateLibavDecoder();
}

}  // namespace netplay
