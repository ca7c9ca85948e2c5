/*
 * Hides a clock reading in a picture and a small code in sound, and reads both back at the other
 * end. StampedCanvas paints the low 24 bits of a 100 us count as a row of black and white blocks
 * above a moving square; ReadStamp samples those blocks in the decoded frame, and StampAge turns
 * the value into a lag. FillCodedSound and ReadSoundCode do the same with one pair of sample
 * values per chunk. Block count, bit order and shifts are shared by writer and reader, so both
 * sides have to change together.
 */
#include "tools/netcheck/probe/probe_signal.h"

#include <cstring>

namespace netcheck {
namespace {

constexpr uint32_t kStampBits = 24;
constexpr uint32_t kBlocksAcross = 32;  // a block is 1/32 of the width: 40 pixels at 1280
constexpr int kSeatShift = 8;
constexpr uint16_t kChunkMask = 0x7FFF;

}  // namespace

uint32_t StampOf(int64_t monotonic_ns) {
  return static_cast<uint32_t>(monotonic_ns / kStampUnitNs) & kStampMask;
}

int64_t StampAge(uint32_t stamp, int64_t now_ns) {
  // The masked subtraction stays right across a wrap: stamp 0xFFFFFE read at 0x000003 gives 5
  // steps, or 500000 ns. An age longer than a full wrap comes out too small.
  return static_cast<int64_t>((StampOf(now_ns) - stamp) & kStampMask) * kStampUnitNs;
}

StampedCanvas::StampedCanvas(uint32_t width, uint32_t height)
    : width_(width),
      height_(height),
      block_(width / kBlocksAcross),
      square_(height / 5),
      base_(size_t{width} * height * 4),
      pixels_(base_.size()) {
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = base_.data() + (size_t{y} * width + x) * 4;
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = static_cast<uint8_t>((x ^ y) & 0xFF);
      p[3] = 255;
    }
  }
  pixels_ = base_;
  square_y_ = block_;
}

const uint8_t* StampedCanvas::Step(int64_t now_ns) {
  // A null colour copies the background back over the old square. This has to happen before the
  // position changes, or the square would leave a trail.
  Fill(square_x_, square_y_, square_, square_, nullptr);
  square_x_ = (square_x_ + width_ / 100) % (width_ - square_);
  // Keeps the square below the stamp row and inside the picture: at 1280x720 the block is 40 and
  // the square 144, so the top lies between 40 and 575.
  square_y_ = block_ + (square_y_ + height_ / 120) % (height_ - square_ - block_);
  const uint8_t orange[4] = {20, 140, 250, 255};
  Fill(square_x_, square_y_, square_, square_, orange);
  const uint32_t stamp = StampOf(now_ns);
  for (uint32_t bit = 0; bit < kStampBits; ++bit) {
    const uint8_t level = (stamp >> bit) & 1 ? 255 : 0;
    const uint8_t grey[4] = {level, level, level, 255};
    // Bit 0 is the leftmost block, the order ReadStamp expects.
    Fill(bit * block_, 0, block_, block_, grey);
  }
  return pixels_.data();
}

void StampedCanvas::Fill(uint32_t left, uint32_t top, uint32_t w, uint32_t h,
                         const uint8_t* colour) {
  for (uint32_t y = top; y < top + h; ++y) {
    uint8_t* row = pixels_.data() + (size_t{y} * width_ + left) * 4;
    if (!colour) {
      std::memcpy(row, base_.data() + (size_t{y} * width_ + left) * 4, size_t{w} * 4);
      continue;
    }
    for (uint32_t x = 0; x < w; ++x) std::memcpy(row + 4 * x, colour, 4);
  }
}

std::optional<uint32_t> ReadStamp(const netplay::Frame& frame) {
  const uint32_t block = frame.width / kBlocksAcross;
  if (block < 2 || frame.height < block ||
      frame.pixels.size() < size_t{frame.width} * frame.height * 4) {
    return std::nullopt;
  }
  uint32_t stamp = 0;
  for (uint32_t bit = 0; bit < kStampBits; ++bit) {
    // Samples the middle of the block, away from edges that compression blurs: with 40-pixel
    // blocks, bit 3 is read at x 140, y 20. The blocks are grey, so the green byte alone is
    // enough.
    const size_t x = bit * block + block / 2, y = block / 2;
    if (frame.pixels[(y * frame.width + x) * 4 + 1] > 128) stamp |= 1u << bit;
  }
  return stamp;
}

void FillCodedSound(uint8_t seats_holding_a, uint16_t chunk, std::vector<int16_t>* samples) {
  // Seats 1 and 3 together are bits 2 and 8, so the left sample is 10 << 8 = 2560.
  const auto left = static_cast<int16_t>(seats_holding_a << kSeatShift);
  // Fifteen bits keep the sample from going negative; chunk 32768 is sent as 0.
  const auto right = static_cast<int16_t>(chunk & kChunkMask);
  for (size_t i = 0; i + 1 < samples->size(); i += 2) {
    (*samples)[i] = left;
    (*samples)[i + 1] = right;
  }
}

SoundCode ReadSoundCode(const int16_t* samples, uint32_t frame_count) {
  if (frame_count == 0) return {};
  return {static_cast<uint8_t>(samples[0] >> kSeatShift),
          static_cast<uint16_t>(samples[1] & kChunkMask)};
}

}  // namespace netcheck
