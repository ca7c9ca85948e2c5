// Turns a producer's BGRA picture into the encoder's NV12 input in the same pass that takes it
// off the producer's hands: a picture that fits the size limit is converted straight from the
// producer's rows, a larger one is scaled down first (libyuv's vectorised box filter), so the
// producer's thread never copies a full-size picture and the encoder thread has nothing left
// to convert.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "netplay/stream/video_size_limit.h"

namespace netplay {

// One thread at a time.
class EncoderInput {
 public:
  // Fills *nv12 (the layout of BgraToNv12) and returns its size, FitWithin(picture, limit);
  // zero (and *nv12 untouched) for a picture without a whole 2 x 2 block.
  PictureSize Prepare(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride,
                      PictureSize limit, std::vector<uint8_t>* nv12);

 private:
  std::vector<uint8_t> scaled_;
};

}  // namespace netplay
