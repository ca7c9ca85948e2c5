// The encoder's input: the size a picture is encoded at, and its scaling and conversion, through
// the real encoder and decoder.
#include "netplay/stream/encoder_input.h"

#include <gtest/gtest.h>

#include <string>

#include "netplay/stream/colour_conversion.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "tests/stream/test_picture.h"

namespace netplay {
namespace {

// Makes the sizes readable in failure messages and traces.
std::string Text(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The expected sizes follow the tighter side: 1920x1200 is held by its height, 720 / 1200 = 0.6,
// so the width becomes 1152. An excess of one pixel is trimmed and not scaled, as 1281x721 shows,
// and 0 x 0 stands for a picture or limit with no room for a block.
TEST(VideoSize, FitWithinKeepsTheAspectInEvenNumbers) {
  const struct {
    PictureSize picture, limit, fitted;
  } cases[] = {
      {{1280, 720}, {1280, 720}, {1280, 720}},
      {{2560, 1440}, {1280, 720}, {1280, 720}},
      {{3840, 2160}, {1280, 720}, {1280, 720}},
      {{3840, 2160}, {640, 360}, {640, 360}},
      {{641, 361}, {1280, 720}, {640, 360}},     // fits once trimmed to even
      {{1920, 1200}, {1280, 720}, {1152, 720}},  // taller than the limit's aspect
      {{2560, 1080}, {1280, 720}, {1280, 540}},  // wider
      {{720, 1280}, {1280, 720}, {406, 720}},    // 405 rounds to an even 406
      {{1281, 721}, {1280, 720}, {1280, 720}},
      {{8000, 2}, {1280, 720}, {1280, 2}},  // never below 2 x 2
      {{1, 480}, {1280, 720}, {0, 0}},      // no whole 2 x 2 block
      {{1280, 720}, {1, 1}, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FitWithin(c.picture, c.limit), c.fitted)
        << Text(c.picture) << " in " << Text(c.limit) << " gave "
        << Text(FitWithin(c.picture, c.limit));
  }
}

TEST(VideoSize, LimitStaysBetweenTheSmallestAndTheLargestInEvenNumbers) {
  VideoSizeLimit limit;
  EXPECT_EQ(limit.Get(), kLargestVideoSize);
  const struct {
    PictureSize set, got;
  } cases[] = {
      {{960, 540}, {960, 540}},
      {{961, 541}, {960, 540}},
      {{100, 50}, kSmallestVideoSize},
      {{3840, 2160}, kLargestVideoSize},
  };
  // One limit object goes through all the cases, so a later Set must replace the earlier one, and
  // the limit must be able to rise again after falling to the smallest size.
  for (const auto& c : cases) {
    limit.Set(c.set);
    EXPECT_EQ(limit.Get(), c.got) << Text(c.set);
  }
}

TEST(EncoderInput, PictureThatFitsIsConvertedAsItIs) {
  constexpr uint32_t kWidth = 641, kHeight = 361;
  const size_t stride = kWidth * 4 + 8;
  const auto picture = testing::MovingPicture(kWidth, kHeight, stride, 3);
  EncoderInput input;
  std::vector<uint8_t> nv12;
  // The odd last column and row are dropped, not blended in. The output must therefore equal a
  // direct conversion of the top left 640 x 360 pixels read with the original stride, and its
  // length must match too, though the vector starts out empty.
  ASSERT_EQ(input.Prepare(picture.data(), kWidth, kHeight, stride, kLargestVideoSize, &nv12),
            (PictureSize{640, 360}));
  std::vector<uint8_t> want(640 * 360 * 3 / 2);
  BgraToNv12(picture.data(), stride, 640, 360, want.data());
  EXPECT_EQ(nv12, want);
}

// The NV12 picture of a scaled BandPicture, converted back and through the real codec.
void ExpectBandsThroughTheCodec(const std::vector<uint8_t>& nv12, PictureSize size) {
  // A fresh pair for each picture, so nothing carries over from an earlier size. A failed ASSERT
  // here leaves only this helper, and the caller goes on to its next case.
  auto encoder = CreateEncoder(size.width, size.height, kStreamFrameRate, kStreamBitRate);
  auto decoder = CreateDecoder();
  ASSERT_TRUE(encoder && decoder);
  std::vector<uint8_t> bytes;
  bool keyframe = false;
  ASSERT_TRUE(encoder->EncodeNv12(nv12.data(), false, &bytes, &keyframe));
  // The new decoder has no earlier picture to build on, so the first one must stand alone.
  EXPECT_TRUE(keyframe);
  Frame frame;
  ASSERT_TRUE(decoder->Decode(bytes.data(), bytes.size(), size.width, size.height, &frame));
  ASSERT_EQ(frame.width, size.width);
  ASSERT_EQ(frame.height, size.height);
  testing::ExpectBands(frame.pixels, frame.width, frame.height);
}

// The sizes the game renders at, and a limit lowered for a slow link.
TEST(EncoderInput, ScaledPicturesKeepTheirBandsAlsoThroughTheCodec) {
  const struct {
    PictureSize picture, limit, encoded;
  } cases[] = {
      {{2560, 1440}, kLargestVideoSize, {1280, 720}},
      {{3840, 2160}, kLargestVideoSize, {1280, 720}},
      {{3840, 2160}, {640, 360}, {640, 360}},
      {{1280, 720}, {960, 540}, {960, 540}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.picture) + " within " + Text(c.limit));
    const size_t stride = size_t{c.picture.width} * 4;
    const auto picture = testing::BandPicture(c.picture.width, c.picture.height, stride);
    // A new input and an empty vector for each case keep the cases independent of their order.
    EncoderInput input;
    std::vector<uint8_t> nv12;
    const PictureSize size =
        input.Prepare(picture.data(), c.picture.width, c.picture.height, stride, c.limit, &nv12);
    ASSERT_EQ(size, c.encoded);
    std::vector<uint8_t> back(size_t{size.width} * size.height * 4);
    const uint8_t* chroma = nv12.data() + size_t{size.width} * size.height;
    // The NV12 rows are packed without padding, so both strides equal the width and the chroma
    // starts right after the luma, at byte 921600 for 1280x720. U and V alternate, hence the step
    // of 2.
    Yuv420ToBgra({nv12.data(), chroma, chroma + 1, size.width, size.width, 2}, size.width,
                 size.height, back.data());
    // Looking at the bands before the codec runs tells a scaling or conversion error apart from
    // one that arises in encoding or decoding.
    testing::ExpectBands(back, size.width, size.height);
    ExpectBandsThroughTheCodec(nv12, size);
  }
}

}  // namespace
}  // namespace netplay
