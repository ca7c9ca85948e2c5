// H.264 decoding to BGRA pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "netplay/stream/frame.h"

namespace netplay {

// Used by one thread only.
class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Decodes the bytes of one picture. True only when a picture came out; it is cut to at most
  // max_width x max_height (its top-left part).
  virtual bool Decode(const uint8_t* data, size_t size, uint32_t max_width, uint32_t max_height,
                      Frame* out) = 0;
};

std::unique_ptr<VideoDecoder> CreateDecoder();

}  // namespace netplay
