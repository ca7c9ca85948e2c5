// Helpers for the stream benchmarks: a moving 1280 x 720 picture (or the same at 2x or 3x) that
// carries its own number in big black and white blocks (which survive H.264), and percentiles.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <memory>
#include <string>

#include "netplay/stream/frame.h"
#include "netplay/stream/host.h"
#include "platform/socket.h"

namespace bench {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kStampBits = 16, kStampBlock = 40;

// scale 2 or 3 paints the same picture at 2560 x 1440 or 3840 x 2160, as a game rendering at a
// higher resolution would; scaled back to 1280 x 720 it reads like the picture at scale 1.
class Canvas {
 public:
  explicit Canvas(uint32_t scale = 1)
      : scale_(scale),
        width_(kWidth * scale),
        height_(kHeight * scale),
        base_(size_t{width_} * height_ * 4) {
    for (uint32_t y = 0; y < height_; ++y) {
      for (uint32_t x = 0; x < width_; ++x) {
        const uint32_t u = x / scale_, v = y / scale_;
        uint8_t* p = base_.data() + (size_t{y} * width_ + x) * 4;
        p[0] = static_cast<uint8_t>(u * 255 / kWidth);
        p[1] = static_cast<uint8_t>(v * 255 / kHeight);
        p[2] = static_cast<uint8_t>((u ^ v) & 0xFF);
        p[3] = 255;
      }
    }
    pixels_ = base_;
  }

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

  // Moves the square one step and stamps the picture's number; returns the pixels.
  const uint8_t* Step(uint32_t number) {
    Fill(square_x_, square_y_, kSquare, kSquare, nullptr);
    square_x_ = (square_x_ + 12) % (kWidth - kSquare);
    square_y_ = kStampBlock + (square_y_ + 6) % (kHeight - kSquare - kStampBlock);
    const uint8_t orange[4] = {20, 140, 250, 255};
    Fill(square_x_, square_y_, kSquare, kSquare, orange);
    for (int bit = 0; bit < kStampBits; ++bit) {
      const uint8_t level = (number >> bit) & 1 ? 255 : 0;
      const uint8_t grey[4] = {level, level, level, 255};
      Fill(bit * kStampBlock, 0, kStampBlock, kStampBlock, grey);
    }
    return pixels_.data();
  }

 private:
  static constexpr uint32_t kSquare = 160;

  // Paints a rectangle (in 1280 x 720 units) in one colour, or restores it from the base picture.
  void Fill(uint32_t left, uint32_t top, uint32_t w, uint32_t h, const uint8_t* colour) {
    left *= scale_;
    top *= scale_;
    w *= scale_;
    h *= scale_;
    for (uint32_t y = top; y < top + h; ++y) {
      uint8_t* row = pixels_.data() + (size_t{y} * width_ + left) * 4;
      if (!colour) {
        std::memcpy(row, base_.data() + (size_t{y} * width_ + left) * 4, size_t{w} * 4);
        continue;
      }
      for (uint32_t x = 0; x < w; ++x) std::memcpy(row + 4 * x, colour, 4);
    }
  }

  uint32_t scale_, width_, height_;
  std::vector<uint8_t> base_, pixels_;
  uint32_t square_x_ = 0, square_y_ = kStampBlock;
};

// From a picture of any size with the canvas's aspect.
inline uint32_t ReadStamp(const netplay::Frame& frame) {
  uint32_t number = 0;
  for (int bit = 0; bit < kStampBits; ++bit) {
    const size_t x = (bit * kStampBlock + kStampBlock / 2) * size_t{frame.width} / kWidth;
    const size_t y = kStampBlock / 2 * size_t{frame.height} / kHeight;
    if (frame.pixels[(y * frame.width + x) * 4 + 1] > 128) number |= 1u << bit;
  }
  return number;
}

// A host on a loopback port that was free a moment ago; retried if another program takes it.
inline std::unique_ptr<netplay::Host> StartHost(uint16_t* port, std::string* error) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    platform::Socket probe =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    probe.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    *port = probe.LocalAddress()->port();
    probe.Close();
    if (auto host = netplay::Host::Start(*port, "bench", error)) return host;
  }
  return nullptr;
}

inline double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

inline void PrintSpread(const char* what, const std::vector<double>& ms) {
  std::printf("  %-28s p50 %6.2f ms   p99 %6.2f ms   max %6.2f ms   (%zu samples)\n", what,
              Percentile(ms, 0.5), Percentile(ms, 0.99), Percentile(ms, 1.0), ms.size());
}

}  // namespace bench
