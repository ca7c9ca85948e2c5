// The probe joiner's figures from what arrived: chunks made counted across gaps and the wrap of
// their numbers, the tone lag of a press, and pictures per second; fed from two threads as the
// joiner does.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>

#include "tools/netcheck/probe/probe_signal.h"
#include "tools/netcheck/probe/stream_tally.h"

namespace netcheck {
namespace {

constexpr int64_t kMs = 1000000;

std::map<std::string, double> Parse(const std::vector<std::string>& lines) {
  std::map<std::string, double> out;
  for (const auto& line : lines) {
    std::istringstream words(line);
    std::string kind, name;
    double value = 0;
    if (words >> kind >> name >> value && kind == "figure") out[name] = value;
  }
  return out;
}

void Chunk(StreamTally* tally, uint8_t seats, uint16_t number, int64_t at) {
  std::vector<int16_t> samples(2 * 800);
  FillCodedSound(seats, number, &samples);
  tally->Sound(samples.data(), 800, at);
}

TEST(StreamTally, ChunksMadeCountGapsAndTheWrap) {
  struct Case {
    std::vector<uint16_t> numbers;
    double made;
  };
  for (const Case& c : {Case{{5, 6, 7}, 3}, Case{{5, 9}, 5}, Case{{0x7FFE, 0x7FFF, 0, 2}, 5}}) {
    StreamTally tally(0, 0, 1);
    for (uint16_t n : c.numbers) Chunk(&tally, 0, n, kMs);
    const auto f = Parse(tally.Figures(1000 * kMs, true));
    EXPECT_EQ(f.at("chunks"), static_cast<double>(c.numbers.size()));
    EXPECT_EQ(f.at("chunks_made"), c.made);
  }
}

TEST(StreamTally, ToneOfThisSeatOnlyAnswersThePress) {
  StreamTally tally(0, 0, 2);
  tally.Press(100 * kMs);
  Chunk(&tally, 1 << 1, 0, 150 * kMs);  // another seat's tone
  EXPECT_FALSE(tally.ToneHeard());
  Chunk(&tally, (1 << 1) | (1 << 2), 1, 180 * kMs);
  EXPECT_TRUE(tally.ToneHeard());
  tally.Release();
  Chunk(&tally, 1 << 2, 2, 200 * kMs);  // still on after letting go: no second sample
  EXPECT_TRUE(tally.ToneOn());
  const auto f = Parse(tally.Figures(1000 * kMs, false));
  EXPECT_EQ(f.at("sound_lag_samples"), 1);
  EXPECT_NEAR(f.at("sound_lag_p50_ms"), 80, 0.01);
}

TEST(StreamTally, PicturesFromOneThreadSoundFromAnother) {
  StreamTally tally(0, 0, 1);
  StampedCanvas canvas(1280, 720);
  netplay::Frame frame{1280, 720, {}};
  const uint8_t* pixels = canvas.Step(0);
  frame.pixels.assign(pixels, pixels + 1280 * 720 * 4);
  std::thread sound([&] {
    for (uint16_t n = 0; n < 200; ++n) Chunk(&tally, 0, n, n * 16 * kMs);
  });
  for (int i = 0; i < 100; ++i) {
    tally.Message(1000, true, i == 0);
    tally.Picture(frame, 1000 * kMs + i * 33 * kMs);
  }
  sound.join();
  const auto f = Parse(tally.Figures(1000 * kMs + 100 * 33 * kMs, true));
  EXPECT_NEAR(f.at("pictures_per_s"), 100 / 3.3, 0.01);
  EXPECT_EQ(f.at("interval_p50_ms"), 33);
  EXPECT_EQ(f.at("chunks_made"), 200);
}

}  // namespace
}  // namespace netcheck
