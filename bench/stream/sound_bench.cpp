// Sound on loopback: one Host, one joiner of ours taking Opus and one taking PCM (as a client
// of the written protocol is sent), fed a music-like sound with a loud burst every 100 ms, the
// producer handing it over in chunks of 480 frames (10 ms) and then of 800 (the test host's).
// Per joiner: sound bytes a second; per burst, the time from SubmitAudio to the joiner's sound
// callback, counted for the burst's own sample (so the codec's look-ahead and the wait for a
// whole frame count). And the encode and decode time of one 10 ms frame, on one thread.
//   stream_sound_bench [--seconds S] [--repeat N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "netplay/stream/audio_decoder.h"
#include "netplay/stream/audio_encoder.h"
#include "netplay/stream/client.h"
#include "netplay/stream/host.h"
#include "platform/clock.h"

namespace {

constexpr uint32_t kBurstEvery = 4800;  // frames: 100 ms
constexpr uint32_t kBurstFrames = 240;  // 5 ms
constexpr int kBurstLevel = 20000, kThreshold = 10000;
// Quiet for this long before a loud sample makes it a burst's start.
constexpr uint32_t kQuietFrames = 960;

// Chords and a little noise at about -20 dBFS, with the bursts on top; frame i of the sound.
void Fill(uint64_t first, uint32_t frames, std::vector<int16_t>* out) {
  out->resize(size_t{frames} * 2);
  uint32_t noise = static_cast<uint32_t>(first * 2654435761u);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t n = first + i;
    const double t = static_cast<double>(n) / netplay::kSoundRate;
    double v = 900 * std::sin(2 * std::numbers::pi * 220 * t) +
               600 * std::sin(2 * std::numbers::pi * 277.2 * t) +
               500 * std::sin(2 * std::numbers::pi * 329.6 * t) +
               300 * std::sin(2 * std::numbers::pi * 1760 * t * (1 + 0.01 * std::sin(t)));
    noise = noise * 1664525u + 1013904223u;
    v += static_cast<double>(static_cast<int32_t>(noise >> 16) - 32768) / 128;
    // The bursts' starts move through the chunks, so every offset within one is met.
    const uint64_t k = n / kBurstEvery, start = k * kBurstEvery + (k * 137) % 800;
    if (n >= start && n < start + kBurstFrames) {
      v = kBurstLevel * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(n - start) /
                                     netplay::kSoundRate +
                                 std::numbers::pi / 2);
    }
    (*out)[2 * i] = (*out)[2 * i + 1] = static_cast<int16_t>(std::clamp(v, -32767.0, 32767.0));
  }
}

// When each burst was handed over: the submit time and the burst's place in its chunk.
struct Burst {
  int64_t submitted_ns;
  uint32_t offset;
};

struct Joiner {
  std::unique_ptr<netplay::Client> client;
  std::mutex lock;
  uint32_t quiet = 0;
  std::vector<double> latency_ms;
};

struct Shared {
  std::mutex lock;
  std::vector<Burst> bursts;
};

netplay::ClientCallbacks Listen(Joiner* j, Shared* shared) {
  netplay::ClientCallbacks callbacks;
  callbacks.on_audio = [j, shared](const int16_t* samples, uint32_t frames) {
    const int64_t now = platform::MonotonicNanos();
    std::lock_guard<std::mutex> hold(j->lock);
    for (uint32_t i = 0; i < frames; ++i) {
      const bool loud = std::abs(samples[2 * i]) > kThreshold;
      if (loud && j->quiet >= kQuietFrames) {
        std::lock_guard<std::mutex> hold_bursts(shared->lock);
        // The latest burst handed over before this chunk came.
        auto it = std::find_if(shared->bursts.rbegin(), shared->bursts.rend(),
                               [&](const Burst& b) { return b.submitted_ns <= now; });
        if (it != shared->bursts.rend()) {
          const double ms = static_cast<double>(now - it->submitted_ns) / 1e6 +
                            (static_cast<double>(i) - it->offset) * 1000 / netplay::kSoundRate;
          j->latency_ms.push_back(ms);
        }
      }
      j->quiet = loud ? 0 : j->quiet + 1;
    }
  };
  return callbacks;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void RunCadence(uint32_t chunk_frames, int seconds) {
  uint16_t port = 0;
  std::string error;
  std::unique_ptr<netplay::Host> host;
  for (int attempt = 0; attempt < 20 && !host; ++attempt) {
    port = static_cast<uint16_t>(40000 + (std::rand() % 20000));
    host = netplay::Host::Start(port, "bench", &error);
  }
  if (!host) {
    std::printf("host: %s\n", error.c_str());
    return;
  }
  Shared shared;
  Joiner opus, pcm;
  // The variable is read at each connect: the second joiner offers nothing.
  pcm.client = netplay::Client::Connect("127.0.0.1", port, "pcm", 1, Listen(&pcm, &shared), &error);
  unsetenv("QUINTORA_SOUND");
  opus.client =
      netplay::Client::Connect("127.0.0.1", port, "opus", 2, Listen(&opus, &shared), &error);
  setenv("QUINTORA_SOUND", "pcm", 1);
  if (!opus.client || !pcm.client) {
    std::printf("client: %s\n", error.c_str());
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the offer is answered
  const auto before_opus = opus.client->Stats(), before_pcm = pcm.client->Stats();
  std::vector<int16_t> sound;
  const int64_t period_ns = int64_t{chunk_frames} * 1000000000 / netplay::kSoundRate;
  const int64_t start = platform::MonotonicNanos();
  const uint64_t chunks =
      uint64_t{static_cast<uint64_t>(seconds)} * netplay::kSoundRate / chunk_frames;
  for (uint64_t c = 0; c < chunks; ++c) {
    const uint64_t first = c * chunk_frames;
    Fill(first, chunk_frames, &sound);
    std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(start + static_cast<int64_t>(c) * period_ns)));
    const int64_t now = platform::MonotonicNanos();
    for (uint64_t n = first; n < first + chunk_frames; ++n) {
      const uint64_t k = n / kBurstEvery;
      if (n == k * kBurstEvery + (k * 137) % 800) {
        std::lock_guard<std::mutex> hold(shared.lock);
        shared.bursts.push_back({now, static_cast<uint32_t>(n - first)});
      }
    }
    host->SubmitAudio(sound.data(), chunk_frames);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const double run_s = static_cast<double>(platform::MonotonicNanos() - start) / 1e9 - 0.3;
  const auto after_opus = opus.client->Stats(), after_pcm = pcm.client->Stats();
  const auto rate = [run_s](const netplay::ClientStats& a, const netplay::ClientStats& b) {
    return static_cast<double>(b.sound_bytes_received - a.sound_bytes_received) * 8 / 1000 / run_s;
  };
  opus.client.reset();
  pcm.client.reset();
  std::printf("  chunks of %u frames: %s\n", chunk_frames,
              after_opus.sound_format == netplay::SoundFormat::kOpus ? "" : "(Opus NOT chosen!)");
  for (Joiner* j : {&opus, &pcm}) {
    const bool is_opus = j == &opus;
    std::lock_guard<std::mutex> hold(j->lock);
    double mean = 0;
    for (double v : j->latency_ms) mean += v;
    mean /= std::max<size_t>(1, j->latency_ms.size());
    std::printf(
        "    %-4s %7.1f kbit/s   submit to callback: mean %5.2f ms, p90 %5.2f, max %5.2f"
        " (%zu bursts)\n",
        is_opus ? "Opus" : "PCM",
        is_opus ? rate(before_opus, after_opus) : rate(before_pcm, after_pcm), mean,
        Percentile(j->latency_ms, 0.9), Percentile(j->latency_ms, 1.0), j->latency_ms.size());
  }
}

void CodecTimes() {
  std::string error;
  auto encoder = netplay::CreateAudioEncoder(&error);
  auto decoder = netplay::CreateAudioDecoder(&error);
  if (!encoder || !decoder) {
    std::printf("codec: %s\n", error.c_str());
    return;
  }
  constexpr int kFrames = 3000;  // 30 s of sound
  std::vector<int16_t> sound, out;
  std::vector<uint8_t> packet;
  std::vector<double> encode_us, decode_us;
  for (int f = 0; f < kFrames; ++f) {
    Fill(uint64_t{static_cast<uint64_t>(f)} * netplay::kCodedFrameFrames,
         netplay::kCodedFrameFrames, &sound);
    int64_t t = platform::MonotonicNanos();
    encoder->Encode(sound.data(), &packet);
    encode_us.push_back(static_cast<double>(platform::MonotonicNanos() - t) / 1e3);
    out.clear();
    t = platform::MonotonicNanos();
    decoder->Decode(packet.data(), packet.size(), &out);
    decode_us.push_back(static_cast<double>(platform::MonotonicNanos() - t) / 1e3);
  }
  const auto mean = [](const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
  };
  std::printf(
      "  one 10 ms frame, one thread: encode mean %.0f us (p99 %.0f), decode mean %.0f us "
      "(p99 %.0f); codec look-ahead %.1f ms\n",
      mean(encode_us), Percentile(encode_us, 0.99), mean(decode_us), Percentile(decode_us, 0.99),
      encoder->DelayFrames() * 1000.0 / netplay::kSoundRate);
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 5, repeat = 1;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
  }
  std::srand(static_cast<unsigned>(platform::MonotonicNanos()));
  setenv("QUINTORA_SOUND", "pcm", 1);
  for (int r = 0; r < repeat; ++r) {
    std::printf("run %d of %d (%d s per cadence)\n", r + 1, repeat, seconds);
    CodecTimes();
    RunCadence(480, seconds);
    RunCadence(800, seconds);
  }
  return 0;
}
