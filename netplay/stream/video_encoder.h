// H.264 encoding of BGRA pictures (Baseline profile byte stream).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace netplay {

constexpr uint32_t kStreamFrameRate = 30;
constexpr uint32_t kStreamBitRate = 4000000;

// Used by one thread only.
class VideoEncoder {
 public:
  virtual ~VideoEncoder() = default;
  // pixels: a BGRA picture of the encoder's size, stride bytes between row starts. out is
  // cleared and gets all bytes produced for this picture; *keyframe tells whether they form
  // a picture that decodes without earlier ones.
  virtual bool Encode(const uint8_t* pixels, size_t stride, bool force_keyframe,
                      std::vector<uint8_t>* out, bool* keyframe) = 0;
  // The same for a picture already in NV12 (the layout BgraToNv12 writes), which saves the
  // host a pass over the pixels.
  virtual bool EncodeNv12(const uint8_t* nv12, bool force_keyframe, std::vector<uint8_t>* out,
                          bool* keyframe) = 0;
  // Changes the mean bit rate from the next picture on, without a new stream.
  virtual bool SetBitRate(uint32_t bits_per_second) = 0;
};

// Null for a zero or odd size, or when the codec refuses the settings.
std::unique_ptr<VideoEncoder> CreateEncoder(uint32_t width, uint32_t height, uint32_t frame_rate,
                                            uint32_t bit_rate);

// Per-thread start-up of the OS's codec services; each thread that creates or uses an encoder
// or decoder calls it first. False means no coding on this thread.
bool StartVideoCoding();

}  // namespace netplay
