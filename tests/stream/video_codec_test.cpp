// The real H.264 encoders and decoders, end to end: the pair this system chooses (Media
// Foundation first on Windows) and the built-in x264 and libavcodec that stand in for it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "netplay/stream/video_codecs.h"
#include "tests/stream/test_picture.h"

namespace netplay {
namespace {

// Both sizes are even, as the encoders under test refuse odd ones.
constexpr uint32_t kWidth = 320, kHeight = 240;

// One encoder and decoder pair under test, held as factory functions so that each test can make
// new instances. The encoder's arguments are width, height, frame rate and bit rate.
struct Codecs {
  const char* name;
  std::unique_ptr<VideoEncoder> (*encoder)(uint32_t, uint32_t, uint32_t, uint32_t);
  std::unique_ptr<VideoDecoder> (*decoder)();
};

// GoogleTest finds this overload by argument type and prints the name instead of the struct's raw
// bytes.
void PrintTo(const Codecs& codecs, std::ostream* out) { *out << codecs.name; }

class Codec : public ::testing::TestWithParam<Codecs> {
 protected:
  // A fatal failure here keeps the test body from running, so no codec is created when coding
  // could not start.
  void SetUp() override { ASSERT_TRUE(StartVideoCoding()); }
  std::unique_ptr<VideoEncoder> Encoder(uint32_t width = kWidth, uint32_t height = kHeight) {
    auto encoder = GetParam().encoder(width, height, kStreamFrameRate, kStreamBitRate);
    EXPECT_NE(encoder, nullptr);
    return encoder;
  }
  std::unique_ptr<VideoDecoder> Decoder() { return GetParam().decoder(); }
};

// Runs every TEST_P below once per pair; the last argument names the runs, as in
// Video/Codec.EncoderWritesBaselineProfile/Builtin.
INSTANTIATE_TEST_SUITE_P(Video, Codec,
                         ::testing::Values(Codecs{"Chosen", &CreateEncoder, &CreateDecoder},
                                           Codecs{"Builtin", &CreateX264Encoder,
                                                  &CreateLibavDecoder}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Encoded {
  std::vector<uint8_t> bytes;
  bool keyframe = false;
};

// The picture depends only on the step, so a test can draw it again later to compare with the
// decoded one. The check for non-empty bytes means that an encoder may not hold a picture back:
// each call must deliver its own.
Encoded EncodeStep(VideoEncoder& encoder, uint32_t step, bool force) {
  const auto picture = testing::MovingPicture(kWidth, kHeight, kWidth * 4, step);
  Encoded e;
  EXPECT_TRUE(encoder.Encode(picture.data(), kWidth * 4, force, &e.bytes, &e.keyframe));
  EXPECT_FALSE(e.bytes.empty());
  return e;
}

// Mean absolute difference over the B, G, R bytes.
double MeanError(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Both buffers must have the same size and not be empty, since b is read at a's indices and the
  // sum is divided by the count. The bytes are promoted to int before subtracting, so 10 - 20
  // counts as 10 and does not wrap.
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    // Every fourth byte is alpha; counting it would lower the mean without saying anything about
    // the colours.
    if (i % 4 == 3) continue;
    sum += std::abs(a[i] - b[i]);
    ++n;
  }
  return sum / static_cast<double>(n);
}

TEST_P(Codec, EncoderRefusesZeroAndOddSizes) {
  // Each pair breaks one dimension and leaves the other valid, so neither check can hide behind
  // the other. 4:2:0 video halves both dimensions for colour, which needs even sizes.
  for (auto [w, h] : {std::pair{0u, 360u}, {640u, 0u}, {641u, 360u}, {640u, 361u}}) {
    EXPECT_EQ(GetParam().encoder(w, h, kStreamFrameRate, kStreamBitRate), nullptr) << w << "x" << h;
  }
}

TEST_P(Codec, FirstPictureAndForcedOnesAreKeyframes) {
  auto encoder = Encoder();
  EXPECT_TRUE(EncodeStep(*encoder, 0, false).keyframe);
  EXPECT_FALSE(EncodeStep(*encoder, 1, false).keyframe);
  EXPECT_FALSE(EncodeStep(*encoder, 2, false).keyframe);
  const Encoded forced = EncodeStep(*encoder, 3, true);
  EXPECT_TRUE(forced.keyframe);
  // An IDR picture (NAL type 5) with its parameter sets (7, 8) in front.
  std::vector<int> types;
  // Looks for the start code 00 00 01, which also matches the tail of the four-byte form 00 00 00
  // 01. H.264 escapes this pattern inside a unit, so a match is a real boundary. The low five bits
  // of the next byte are the type: 0x67 & 0x1F is 7, 0x65 & 0x1F is 5.
  for (size_t i = 0; i + 3 < forced.bytes.size(); ++i) {
    if (forced.bytes[i] == 0 && forced.bytes[i + 1] == 0 && forced.bytes[i + 2] == 1) {
      types.push_back(forced.bytes[i + 3] & 0x1F);
    }
  }
  ASSERT_GE(types.size(), 3u);
  EXPECT_NE(std::find(types.begin(), types.end(), 7), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), 8), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), 5), types.end());
}

TEST_P(Codec, EncoderWritesBaselineProfile) {
  auto encoder = Encoder();
  const Encoded first = EncodeStep(*encoder, 0, false);
  // The byte after an SPS header (00 00 01 67) is profile_idc.
  bool found = false;
  // The bound is one byte further than a type scan needs, because the byte after the unit header
  // is read too.
  for (size_t i = 0; i + 4 < first.bytes.size(); ++i) {
    if (first.bytes[i] == 0 && first.bytes[i + 1] == 0 && first.bytes[i + 2] == 1 &&
        (first.bytes[i + 3] & 0x1F) == 7) {
      EXPECT_EQ(first.bytes[i + 4], 66);
      found = true;
    }
  }
  // Without this the test would pass on a stream with no SPS, as the profile check would never
  // run.
  EXPECT_TRUE(found);
}

TEST_P(Codec, EveryPictureComesOutAtOnceAndLooksLikeTheInput) {
  auto encoder = Encoder();
  auto decoder = Decoder();
  ASSERT_NE(decoder, nullptr);
  for (uint32_t step = 0; step < 10; ++step) {
    const Encoded e = EncodeStep(*encoder, step, false);
    Frame frame;
    // Each packet must give its picture in the same call. The loop stops at the first failure,
    // since later pictures are predicted from earlier ones.
    ASSERT_TRUE(decoder->Decode(e.bytes.data(), e.bytes.size(), kWidth, kHeight, &frame))
        << "picture " << step;
    ASSERT_EQ(frame.width, kWidth);
    ASSERT_EQ(frame.height, kHeight);
    const auto source = testing::MovingPicture(kWidth, kHeight, kWidth * 4, step);
    // The coding is lossy, so the pixels are compared by mean: an average error under 6 of 255
    // levels passes.
    EXPECT_LT(MeanError(frame.pixels, source), 6.0) << "picture " << step;
    // MeanError leaves alpha out, so the first pixel's is checked here to be opaque.
    EXPECT_EQ(frame.pixels[3], 255);
  }
}

TEST_P(Codec, LateDecoderStartsAtTheNextKeyframe) {
  auto encoder = Encoder();
  // The output is thrown away: this only moves the encoder past its opening keyframe, so that step
  // 5 is predicted from pictures the new decoder never got.
  for (uint32_t step = 0; step < 5; ++step) EncodeStep(*encoder, step, false);
  auto decoder = Decoder();
  ASSERT_NE(decoder, nullptr);
  Frame frame;
  const Encoded inter = EncodeStep(*encoder, 5, false);
  EXPECT_FALSE(decoder->Decode(inter.bytes.data(), inter.bytes.size(), kWidth, kHeight, &frame));
  const Encoded key = EncodeStep(*encoder, 6, true);
  EXPECT_TRUE(decoder->Decode(key.bytes.data(), key.bytes.size(), kWidth, kHeight, &frame));
  // An unforced picture after the keyframe shows that the decoder now has the reference it needs,
  // despite the earlier refusal.
  const Encoded next = EncodeStep(*encoder, 7, false);
  EXPECT_TRUE(decoder->Decode(next.bytes.data(), next.bytes.size(), kWidth, kHeight, &frame));
}

TEST_P(Codec, SmallerLimitsGiveTheTopLeftOfThePicture) {
  auto encoder = Encoder(1280, 720);
  ASSERT_NE(encoder, nullptr);
  const auto picture = testing::MovingPicture(1280, 720, 1280 * 4, 0);
  std::vector<uint8_t> bytes;
  bool keyframe = false;
  ASSERT_TRUE(encoder->Encode(picture.data(), 1280 * 4, false, &bytes, &keyframe));
  // Two decoders, so that each gets this first keyframe as its own first input and only the limits
  // differ.
  auto full = Decoder(), cut = Decoder();
  Frame whole, top;
  ASSERT_TRUE(full->Decode(bytes.data(), bytes.size(), 1280, 720, &whole));
  ASSERT_TRUE(cut->Decode(bytes.data(), bytes.size(), 1000, 300, &top));
  EXPECT_EQ(top.width, 1000u);
  EXPECT_EQ(top.height, 300u);
  ASSERT_EQ(top.pixels.size(), 1000u * 300 * 4);
  for (uint32_t y = 0; y < 300; ++y) {
    // Rows are packed without padding, 1000 * 4 = 4000 bytes in the cut picture and 5120 in the
    // whole one. Row 1 thus compares bytes 4000 to 7999 with bytes 5120 to 9119.
    ASSERT_TRUE(std::equal(top.pixels.begin() + y * 4000, top.pixels.begin() + (y + 1) * 4000,
                           whole.pixels.begin() + y * 1280 * 4))
        << "row " << y;
  }
}

TEST_P(Codec, GarbageIsRefusedAndDecodingGoesOn) {
  auto encoder = Encoder();
  auto decoder = Decoder();
  Frame frame;
  // Starts like an IDR unit (0x65 has type 5), but no parameter sets came before it, so it cannot
  // be decoded. The same decoder then gets an empty input and a real keyframe, which must still
  // decode.
  const std::vector<uint8_t> noise = {0, 0, 1, 0x65, 0x12, 0x34, 0x56, 0x78, 0x9a};
  EXPECT_FALSE(decoder->Decode(noise.data(), noise.size(), kWidth, kHeight, &frame));
  EXPECT_FALSE(decoder->Decode(noise.data(), 0, kWidth, kHeight, &frame));
  const Encoded key = EncodeStep(*encoder, 0, false);
  EXPECT_TRUE(decoder->Decode(key.bytes.data(), key.bytes.size(), kWidth, kHeight, &frame));
}

// Pictures made by another encoder (tests/stream/fixtures) decode too.
TEST_P(Codec, DecodesPicturesOfAnotherEncoder) {
  // QUINTORA_SOURCE must hold the root of the source tree. Binary mode keeps Windows from
  // translating bytes that look like line ends.
  std::ifstream in(
      std::string(std::getenv("QUINTORA_SOURCE")) + "/tests/stream/fixtures/moving_64x48.frames",
      std::ios::binary);
  ASSERT_TRUE(in);
  auto decoder = Decoder();
  ASSERT_TRUE(decoder);
  uint32_t step = 0;
  unsigned char length[4];
  // The file is a run of records, each a four-byte little-endian length and then that many bytes.
  // The read that fails at the end of the file ends the loop.
  while (in.read(reinterpret_cast<char*>(length), 4)) {
    // The top byte is widened before the shift, as a value of 128 or more shifted by 24 does not
    // fit a positive int. For example, 10 02 00 00 in hex gives 528.
    const size_t size = length[0] | length[1] << 8 | length[2] << 16 | size_t{length[3]} << 24;
    std::vector<uint8_t> bytes(size);
    ASSERT_TRUE(in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)));
    Frame frame;
    // The limits are far above the picture's size and only cap it, so the frame must come out as
    // 64 by 48.
    ASSERT_TRUE(decoder->Decode(bytes.data(), size, 1280, 720, &frame)) << "picture " << step;
    ASSERT_EQ(frame.width, 64u);
    ASSERT_EQ(frame.height, 48u);
    // The fixture holds the moving picture's steps in order from 0, so the source can be drawn
    // again here.
    EXPECT_LT(MeanError(frame.pixels, testing::MovingPicture(64, 48, 64 * 4, step)), 8.0)
        << "picture " << step;
    ++step;
  }
  // Catches an empty or shortened fixture, with which the loop would end early and pass.
  EXPECT_EQ(step, 3u);
}

}  // namespace
}  // namespace netplay
