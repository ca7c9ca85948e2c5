// Sound gaps a joiner hears over emulated internet lines: the test host, holding A so that its
// tone plays, and quintora_net --join in network namespaces of their own (the link bed), the
// joiner's sound captured by SDL's disk driver. A gap is a run of at least 1 ms of silent frames
// while the tone plays. Needs root, Xvfb and the link bed's programs.
//   remote_sound_gaps_bench [--seconds S] [--repeat N]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/linkbed/link_bed.h"
#include "tests/remote/x_session.h"

namespace {

constexpr int kStartMs = 30000;
constexpr size_t kFrameBytes = 4;
constexpr size_t kGapFrames = 48;        // 1 ms
constexpr size_t kSettleFrames = 48000;  // the first second of tone, while the buffer learns

struct Line {
  const char* what;
  int delay_ms;
  int jitter_ms;
};

struct Heard {
  double tone_seconds = 0;
  int gaps = 0;
  double silent_ms = 0;
};

// From the first loud frame on (after a second to settle) to the last loud one.
Heard Analyse(const std::string& bytes) {
  const size_t frames = bytes.size() / kFrameBytes;
  const auto left = [&](size_t f) {
    int16_t s;
    std::memcpy(&s, bytes.data() + f * kFrameBytes, 2);
    return s;
  };
  const auto silent = [&](size_t f) {
    int32_t both;
    std::memcpy(&both, bytes.data() + f * kFrameBytes, 4);
    return both == 0;
  };
  size_t first = 0;
  while (first < frames && std::abs(left(first)) < 1000) ++first;
  first += kSettleFrames;
  Heard heard;
  size_t run = 0, last_loud = first;
  for (size_t f = first; f < frames; ++f) {
    if (silent(f)) {
      ++run;
      continue;
    }
    if (run >= kGapFrames) {
      ++heard.gaps;
      heard.silent_ms += run / 48.0;
    }
    run = 0;
    last_loud = f;
  }
  heard.tone_seconds = last_loud > first ? (last_loud - first) / 48000.0 : 0;
  return heard;
}

bool RunOnce(const Line& line, int seconds, Heard* heard, std::string* why) {
  linkbed::BedError error;
  auto bed = linkbed::LinkBed::Create(1, &error);
  if (!bed) {
    *why = error.text;
    return false;
  }
  if (line.delay_ms > 0 && !bed->Delay("c1", line.delay_ms, line.jitter_ms, why)) return false;
  remote_test::XSession x(why);
  if (!why->empty()) return false;
  const std::string program = std::string(QUINTORA_BIN_DIR) + "/quintora_net";
  auto host = x.Run("/usr/sbin/ip", {"netns", "exec", bed->Namespace("h"), program, "--test-host"},
                    {"SDL_AUDIODRIVER=dummy"});
  const auto host_window = x.WaitForTitle("Quintora online - test host", kStartMs);
  if (!host_window) {
    *why = "the test host did not start: " + host->Stderr();
    return false;
  }
  x.Key(*host_window, "keydown", "z");  // A: the tone plays for every joiner
  const std::string raw = (bed->Folder() / "joiner.raw").string();
  auto joiner = x.Run(
      "/usr/sbin/ip",
      {"netns", "exec", bed->Namespace("c1"), program, "--join", linkbed::LinkBed::HostAddress()},
      {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + raw});
  const auto joined = x.WaitForTitle("Quintora online - P1:Player P2:Player", kStartMs);
  if (!joined) {
    *why = "the joiner did not join: " + joiner->Stderr();
    return false;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  x.Close(*joined);
  joiner->Wait(15000);
  *heard = Analyse(remote_test::ReadFile(raw));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20, repeat = 2;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--seconds") == 0) seconds = std::max(5, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
  }
  if (geteuid() != 0) {
    std::printf("skipped: needs root for the link bed's namespaces\n");
    return 0;
  }
  const Line lines[] = {
      {"no delay", 0, 0}, {"20 +- 5 ms each way", 20, 5}, {"20 +- 10 ms each way", 20, 10}};
  std::printf("%-22s %6s %10s %6s %10s\n", "line", "round", "tone s", "gaps", "silent ms");
  for (int round = 1; round <= repeat; ++round) {
    for (const Line& line : lines) {
      Heard heard;
      std::string why;
      if (!RunOnce(line, seconds, &heard, &why)) {
        std::printf("%-22s %6d failed: %s\n", line.what, round, why.c_str());
        continue;
      }
      std::printf("%-22s %6d %10.1f %6d %10.0f\n", line.what, round, heard.tone_seconds, heard.gaps,
                  heard.silent_ms);
      std::fflush(stdout);
    }
  }
  return 0;
}
