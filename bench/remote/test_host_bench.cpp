// What one pass of the test host costs before the network: drawing the 1280 x 720 picture and
// filling one 800-frame chunk of tone. A pass has about 16.7 ms (one chunk of sound) to spend.
#include <benchmark/benchmark.h>

#include <vector>

#include "remote/test_picture.h"
#include "remote/test_tone.h"

namespace {

void DrawPicture(benchmark::State& state) {
  remote::TestPictureInput input;
  input.present = {true, true, false, false};
  input.buttons = {0, 0x1000, 0, 0};
  std::vector<uint8_t> pixels;
  for (auto _ : state) {
    ++input.frame;
    input.scroll += 4;
    remote::DrawTestPicture(input, &pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["pixels/s"] = benchmark::Counter(
      double(remote::kTestPictureWidth) * remote::kTestPictureHeight * state.iterations(),
      benchmark::Counter::kIsRate);
}
BENCHMARK(DrawPicture)->Unit(benchmark::kMillisecond);

void FillToneChunk(benchmark::State& state) {
  remote::TestTone tone;
  std::vector<int16_t> samples(1600);
  for (auto _ : state) {
    tone.Fill(true, samples.data(), 800);
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(FillToneChunk)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
