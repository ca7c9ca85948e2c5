// The H.264 codecs at 1280 x 720, 30 pictures a second, 4 Mbit/s: per picture the encode and
// decode times, the bytes sent and the picture quality (PSNR over B, G, R against the source),
// for the pair this system chooses and the built-in x264 and libavcodec, on two kinds of
// content: the test host's picture and a scrolling textured picture that is harder to code.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "netplay/stream/video_codecs.h"
#include "remote/test_picture.h"

namespace {

constexpr uint32_t kWidth = 1280, kHeight = 720;
constexpr int kPictures = 240;

using Picture = std::vector<uint8_t>;

// A fixed texture of soft noise, scrolled 4 pixels right and 2 down per picture.
Picture Textured(int step) {
  static const std::vector<uint8_t> noise = [] {
    std::vector<uint8_t> n(size_t{kWidth} * kHeight);
    uint32_t state = 12345;
    for (auto& v : n) {
      state = state * 1103515245u + 12345u;
      v = static_cast<uint8_t>(state >> 24);
    }
    std::vector<uint8_t> soft(n.size());
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        int sum = 0;
        for (int d = -2; d <= 2; ++d) {
          sum += n[size_t{y} * kWidth + (x + kWidth + d) % kWidth];
          sum += n[size_t{(y + kHeight + d) % kHeight} * kWidth + x];
        }
        soft[size_t{y} * kWidth + x] = static_cast<uint8_t>(sum / 10);
      }
    }
    return soft;
  }();
  Picture p(size_t{kWidth} * kHeight * 4);
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint8_t v = noise[size_t{(y + kHeight - 2 * step % kHeight) % kHeight} * kWidth +
                              (x + kWidth - 4 * step % kWidth) % kWidth];
      uint8_t* px = &p[(size_t{y} * kWidth + x) * 4];
      px[0] = static_cast<uint8_t>(v / 2 + x * 100 / kWidth);
      px[1] = v;
      px[2] = static_cast<uint8_t>(255 - v / 2 - y * 100 / kHeight);
      px[3] = 255;
    }
  }
  return p;
}

Picture TestHost(int step) {
  remote::TestPictureInput input;
  input.frame = static_cast<uint32_t>(step);
  input.scroll = 4 + 4 * static_cast<uint32_t>(step);
  input.present = {true, true, false, false};
  Picture p(size_t{remote::kTestPictureStride} * remote::kTestPictureHeight);
  remote::DrawTestPicture(input, &p);
  return p;
}

double Psnr(const Picture& a, const std::vector<uint8_t>& b) {
  double sum = 0;
  size_t n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a[i]) - static_cast<double>(b[i]);
    sum += d * d;
    ++n;
  }
  return sum == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / (sum / static_cast<double>(n)));
}

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

struct Pair {
  const char* name;
  std::unique_ptr<netplay::VideoEncoder> (*encoder)(uint32_t, uint32_t, uint32_t, uint32_t);
  std::unique_ptr<netplay::VideoDecoder> (*decoder)();
};

void Measure(const Pair& pair, const char* content, Picture (*make)(int)) {
  auto encoder = pair.encoder(kWidth, kHeight, netplay::kStreamFrameRate, netplay::kStreamBitRate);
  auto decoder = pair.decoder();
  if (!encoder || !decoder) {
    std::printf("%-8s %-10s no %s here\n", pair.name, content, encoder ? "decoder" : "encoder");
    return;
  }
  std::vector<Picture> pictures;
  for (int i = 0; i < kPictures; ++i) pictures.push_back(make(i));
  std::vector<double> encode_ms, decode_ms, psnr;
  size_t bytes = 0;
  int decoded = 0;
  std::vector<uint8_t> out;
  netplay::Frame frame;
  for (int i = 0; i < kPictures; ++i) {
    bool keyframe = false;
    const auto t0 = std::chrono::steady_clock::now();
    if (!encoder->Encode(pictures[i].data(), kWidth * 4, false, &out, &keyframe)) continue;
    const auto t1 = std::chrono::steady_clock::now();
    bytes += out.size();
    if (out.empty()) continue;
    const bool ok = decoder->Decode(out.data(), out.size(), kWidth, kHeight, &frame);
    const auto t2 = std::chrono::steady_clock::now();
    encode_ms.push_back(Ms(t1 - t0));
    decode_ms.push_back(Ms(t2 - t1));
    if (ok) {
      ++decoded;
      psnr.push_back(Psnr(pictures[i], frame.pixels));
    }
  }
  if (encode_ms.empty() || psnr.empty()) {
    std::printf("%-8s %-10s nothing came through\n", pair.name, content);
    return;
  }
  double mean_psnr = 0;
  for (double p : psnr) mean_psnr += p;
  mean_psnr /= static_cast<double>(psnr.size());
  std::printf(
      "%-8s %-10s encode %5.2f ms (p95 %5.2f)  decode %5.2f ms (p95 %5.2f)  %4.0f kbit/s  "
      "PSNR %5.2f dB (worst %5.2f)  %d/%d decoded\n",
      pair.name, content, Percentile(encode_ms, 0.5), Percentile(encode_ms, 0.95),
      Percentile(decode_ms, 0.5), Percentile(decode_ms, 0.95),
      static_cast<double>(bytes) * 8 * netplay::kStreamFrameRate / kPictures / 1000, mean_psnr,
      *std::min_element(psnr.begin(), psnr.end()), decoded, kPictures);
}

}  // namespace

int main() {
  netplay::StartVideoCoding();
  std::printf("1280x720, %d pictures, 30/s at %u bit/s; median times per picture\n", kPictures,
              netplay::kStreamBitRate);
  const Pair pairs[] = {{"chosen", &netplay::CreateEncoder, &netplay::CreateDecoder},
                        {"builtin", &netplay::CreateX264Encoder, &netplay::CreateLibavDecoder}};
  for (const Pair& pair : pairs) {
    Measure(pair, "test host", &TestHost);
    Measure(pair, "textured", &Textured);
  }
  return 0;
}
