// Colour conversion at 1280 x 720, both directions: ours (exact) and libyuv side by side.
#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "netplay/stream/colour_conversion.h"
#include "netplay/stream/colour_kernels.h"
#include "platform/cpu.h"
#include "tests/stream/test_picture.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kRounds = 400;

// Median time of one call in microseconds.
double MedianMicros(const std::function<void()>& work) {
  // Twenty untimed calls first, so that cold caches and first-touch page faults stay out of the
  // figures.
  for (int i = 0; i < 20; ++i) work();
  std::vector<double> times;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count());
  }
  // nth_element puts only index 200 of the 400 times in its sorted place, which is all the median
  // needs; with an even count that is the upper of the two middle values.
  std::nth_element(times.begin(), times.begin() + kRounds / 2, times.end());
  return times[kRounds / 2];
}

struct Difference {
  double share;  // of all bytes
  int largest;
};

// theirs must be at least as long as ours, and ours must not be empty, since its size is the
// divisor. The bytes widen to int before the subtraction, so 3 - 5 gives 2 after abs rather than
// wrapping. Two unequal bytes out of eight give a share of 25.0.
Difference Compare(const std::vector<uint8_t>& ours, const std::vector<uint8_t>& theirs) {
  size_t differ = 0;
  int largest = 0;
  for (size_t i = 0; i < ours.size(); ++i) {
    const int d = std::abs(ours[i] - theirs[i]);
    differ += d != 0;
    largest = std::max(largest, d);
  }
  return {100.0 * static_cast<double>(differ) / static_cast<double>(ours.size()), largest};
}

// A ratio below 1 means ours took less time than libyuv.
void Row(const char* what, double ours, double theirs, Difference diff) {
  std::printf(
      "%-24s ours %8.1f us   libyuv %8.1f us   ours/libyuv %5.2f   libyuv differs from "
      "the formula in %5.1f%% of bytes, by up to %d\n",
      what, ours, theirs, ours / theirs, diff.share, diff.largest);
}

}  // namespace

int main() {
  std::printf("colour conversion %ux%u, median of %d runs, AVX2 kernels %s\n", kWidth, kHeight,
              kRounds, platform::CpuHasAvx2() ? "in use" : "not available");
  // A natural-looking picture with some noise, so no path is helped by flat areas.
  auto bgra = netplay::testing::MovingPicture(kWidth, kHeight, kWidth * 4, 7);
  std::mt19937 random(5);
  // The XOR touches only the low four bits, so a byte moves by at most 15. The fixed seed gives
  // the same noise on each run.
  for (auto& b : bgra) b = static_cast<uint8_t>(b ^ (random() & 0x0F));
  const size_t luma = size_t{kWidth} * kHeight;

  // NV12 takes one luma byte per pixel plus half as many interleaved chroma bytes: 921600 + 460800
  // = 1382400.
  std::vector<uint8_t> ours(luma * 3 / 2), theirs(luma * 3 / 2), portable(luma * 3 / 2);
  const double to_ours = MedianMicros(
      [&] { netplay::BgraToNv12(bgra.data(), kWidth * 4, kWidth, kHeight, ours.data()); });
  // This writes to a buffer of its own because ours is compared below and is then the source for
  // the way back.
  const double to_portable = MedianMicros([&] {
    netplay::colour::BgraToNv12Portable(bgra.data(), kWidth * 4, kWidth, kHeight, portable.data());
  });
  // libyuv names ARGB after the little-endian word, so in memory its bytes run B, G, R, A, the
  // same layout as ours.
  const double to_theirs = MedianMicros([&] {
    libyuv::ARGBToNV12(bgra.data(), kWidth * 4, theirs.data(), kWidth, theirs.data() + luma, kWidth,
                       kWidth, kHeight);
  });
  Row("BGRA -> NV12", to_ours, to_theirs, Compare(ours, theirs));
  std::printf("%-24s portable kernel %8.1f us\n", "", to_portable);

  // Back from the NV12 we made, and from the planar form the decoder hands out.
  std::vector<uint8_t> u(luma / 4), v(luma / 4);
  // The chroma pairs start right after the luma plane, U first: sample 1 is at bytes 921602 and
  // 921603.
  for (size_t i = 0; i < luma / 4; ++i) {
    u[i] = ours[luma + 2 * i];
    v[i] = ours[luma + 2 * i + 1];
  }
  std::vector<uint8_t> back_ours(luma * 4), back_theirs(luma * 4);
  // In NV12 both chroma pointers walk the same rows, V one byte after U, two bytes from sample to
  // sample. The planar view has half-width rows and a step of one.
  const netplay::Yuv420View nv12{
      ours.data(), ours.data() + luma, ours.data() + luma + 1, kWidth, kWidth, 2};
  const netplay::Yuv420View planar{ours.data(), u.data(), v.data(), kWidth, kWidth / 2, 1};
  const double nv12_ours =
      MedianMicros([&] { netplay::Yuv420ToBgra(nv12, kWidth, kHeight, back_ours.data()); });
  // back_theirs is only scratch space here. libyuv must run after this and before Compare, or our
  // own portable output would be compared instead.
  const double nv12_portable = MedianMicros(
      [&] { netplay::colour::Yuv420ToBgraPortable(nv12, kWidth, kHeight, back_theirs.data()); });
  const double nv12_theirs = MedianMicros([&] {
    libyuv::NV12ToARGB(ours.data(), kWidth, ours.data() + luma, kWidth, back_theirs.data(),
                       kWidth * 4, kWidth, kHeight);
  });
  Row("NV12 -> BGRA", nv12_ours, nv12_theirs, Compare(back_ours, back_theirs));
  std::printf("%-24s portable kernel %8.1f us\n", "", nv12_portable);
  const double i420_ours =
      MedianMicros([&] { netplay::Yuv420ToBgra(planar, kWidth, kHeight, back_ours.data()); });
  const double i420_theirs = MedianMicros([&] {
    libyuv::I420ToARGB(ours.data(), kWidth, u.data(), kWidth / 2, v.data(), kWidth / 2,
                       back_theirs.data(), kWidth * 4, kWidth, kHeight);
  });
  Row("I420 -> BGRA (decoder)", i420_ours, i420_theirs, Compare(back_ours, back_theirs));
  return 0;
}
