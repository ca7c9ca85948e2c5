#include "netplay/stream/encoder_input.h"

#include <libyuv/scale_argb.h>

#include "netplay/stream/colour_conversion.h"

namespace netplay {
namespace {

void ScaleBgra(const uint8_t* pixels, size_t stride, PictureSize from, PictureSize to,
               uint8_t* out) {
  // The filter works on whole pixels; which byte is blue does not matter to it.
  libyuv::ARGBScale(pixels, static_cast<int>(stride), static_cast<int>(from.width),
                    static_cast<int>(from.height), out, static_cast<int>(to.width * 4),
                    static_cast<int>(to.width), static_cast<int>(to.height), libyuv::kFilterBox);
}

}  // namespace

PictureSize EncoderInput::Prepare(const uint8_t* pixels, uint32_t width, uint32_t height,
                                  size_t stride, PictureSize limit, std::vector<uint8_t>* nv12) {
  const PictureSize from{width, height};
  const PictureSize to = FitWithin(from, limit);
  if (to.width == 0) return to;
  nv12->resize(size_t{to.width} * to.height * 3 / 2);
  if (to.width == (width & ~1u) && to.height == (height & ~1u)) {
    // The odd last row and column are left out.
    BgraToNv12(pixels, stride, to.width, to.height, nv12->data());
    return to;
  }
  scaled_.resize(size_t{to.width} * to.height * 4);
  ScaleBgra(pixels, stride, from, to, scaled_.data());
  BgraToNv12(scaled_.data(), size_t{to.width} * 4, to.width, to.height, nv12->data());
  return to;
}

}  // namespace netplay
