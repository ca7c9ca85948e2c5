// Remote play over emulated internet lines: netcheck's probe host (a stream host fed a moving,
// time-stamped picture at 30 a second and a seat-coded sound at 48 kHz) and probe joiners in
// namespaces of their own, each joiner's line 20 +- 5 ms each way, across the cases below; and
// large pictures on loopback. Per joiner: pictures/s, arrival intervals, how late pictures and
// the tone of a held button arrive (also over the first and last third of the run, to show a
// lag that grows), keyframes a minute, bytes/s, picture size, sound chunks received against
// made, time to the first picture. Needs root for the lines; prints figures, asserts nothing.
// Joiners take PCM as a client of the written protocol does; with --opus they offer compressed
// sound, as quintora_net does.
//   stream_internet_bench [--only WORD] [--repeat N] [--seconds S] [--opus]
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "tests/linkbed/link_bed.h"
#include "tests/linkbed/probe_run.h"

namespace {

using linkbed::LinkBed;
using Direction = LinkBed::Direction;

struct Case {
  std::string name;
  int joiners;
  std::function<bool(LinkBed&, std::string*)> line;  // null: loopback, no bed
  uint32_t width = 1280, height = 720;
  bool dead_line = false;
};

bool Delays(LinkBed& bed, int joiners, std::string* error) {
  for (int k = 1; k <= joiners; ++k) {
    if (!bed.Delay("c" + std::to_string(k), 20, 5, error)) return false;
  }
  return true;
}

std::vector<Case> Cases() {
  auto delayed = [](int joiners, std::function<bool(LinkBed&, std::string*)> more) {
    return [joiners, more](LinkBed& bed, std::string* error) {
      return Delays(bed, joiners, error) && (!more || more(bed, error));
    };
  };
  return {
      {"20+-5 ms, 3 joiners", 3, delayed(3, nullptr)},
      {"20+-5 ms + 1% loss, 3 joiners", 3,
       delayed(3,
               [](LinkBed& bed, std::string* e) {
                 return bed.Loss("c1", 1, e) && bed.Loss("c2", 1, e) && bed.Loss("c3", 1, e);
               })},
      {"host uplink 3 Mbit/s, 1 joiner", 1,
       delayed(
           1, [](LinkBed& bed, std::string* e) { return bed.Rate("h", Direction::kUp, 3000, e); })},
      {"host uplink 8 Mbit/s, 3 joiners", 3,
       delayed(
           3, [](LinkBed& bed, std::string* e) { return bed.Rate("h", Direction::kUp, 8000, e); })},
      {"joiner 3 on a 2 Mbit/s downlink, 3 joiners", 3,
       delayed(3, [](LinkBed& bed,
                     std::string* e) { return bed.Rate("c3", Direction::kDown, 2000, e); })},
      {"two fast joiners alone (sizes to compare)", 2, delayed(2, nullptr)},
      {"dead line to joiner 1", 1, delayed(1, nullptr), 1280, 720, true},
      {"loopback, pictures of 2560x1440", 1, nullptr, 2560, 1440},
      {"loopback, pictures of 3840x2160", 1, nullptr, 3840, 2160},
  };
}

void PrintHeader() {
  std::printf(
      "  %-7s %6s %6s %6s %7s | %6s %6s %6s %6s | %6s %6s %3s %6s %6s | %5s %7s %7s %6s %9s %9s "
      "%7s\n",
      "joiner", "pic/s", "int50", "int99", "intmax", "lag50", "lag90", "lag1/3", "lag3/3", "snd50",
      "snd90", "n", "snd1/3", "snd3/3", "kf/m", "kB/s", "pic kB", "P kB", "size", "chunks",
      "first");
}

void PrintJoiner(int k, const linkbed::JoinerFigures& j) {
  char size[24], chunks[24];
  std::snprintf(size, sizeof size, "%.0fx%.0f", j.Get("width"), j.Get("height"));
  std::snprintf(chunks, sizeof chunks, "%.0f/%.0f", j.Get("chunks"), j.Get("chunks_made"));
  std::printf(
      "  %-7d %6.1f %6.1f %6.1f %7.1f | %6.1f %6.1f %6.0f %6.0f | %6.0f %6.0f %3.0f %6.0f %6.0f "
      "| %5.1f %7.0f %7.1f %6.1f %9s %9s %7.0f\n",
      k, j.Get("pictures_per_s"), j.Get("interval_p50_ms"), j.Get("interval_p99_ms"),
      j.Get("interval_max_ms"), j.Get("picture_lag_p50_ms"), j.Get("picture_lag_p90_ms"),
      j.Get("picture_lag_first_third_p50_ms"), j.Get("picture_lag_last_third_p50_ms"),
      j.Get("sound_lag_p50_ms"), j.Get("sound_lag_p90_ms"), j.Get("sound_lag_samples"),
      j.Get("sound_lag_first_third_p50_ms"), j.Get("sound_lag_last_third_p50_ms"),
      j.Get("keyframes_per_min"), j.Get("bytes_per_s") / 1000, j.Get("picture_bytes") / 1000,
      j.Get("delta_picture_bytes") / 1000, size, chunks, j.Get("first_picture_ms"));
}

void RunCase(const Case& c, int seconds, bool opus) {
  std::printf("%s\n", c.name.c_str());
  std::unique_ptr<LinkBed> bed;
  if (c.line) {
    linkbed::BedError bed_error;
    bed = LinkBed::Create(c.joiners, &bed_error);
    std::string error = bed_error.text;
    if (!bed || !c.line(*bed, &error)) {
      std::printf("  skipped: %s\n", error.c_str());
      return;
    }
  }
  linkbed::ProbeRunOptions options;
  options.joiners = c.joiners;
  options.seconds = seconds;
  options.width = c.width;
  options.height = c.height;
  options.opus = opus;
  if (c.dead_line) {
    options.through_client = true;
    options.dead_after_seconds = 8;
  }
  const linkbed::ProbeRunResult run = linkbed::RunProbes(bed.get(), options);
  if (!run.error.empty()) std::printf("  trouble: %s\n", run.error.c_str());
  if (c.dead_line) {
    const linkbed::JoinerFigures* j = run.joiners.empty() ? nullptr : &run.joiners[0];
    if (j && j->gone_ns > run.dead_ns && run.dead_ns) {
      std::printf("  joiner reported it after %.2f s: \"%s\"\n", (j->gone_ns - run.dead_ns) / 1e9,
                  j->gone_reason.c_str());
    } else {
      std::printf("  joiner reported nothing within %d s\n", seconds - 8);
    }
    if (run.seat_left_ns) {
      std::printf("  host freed the seat after %.2f s\n", (run.seat_left_ns - run.dead_ns) / 1e9);
    } else {
      std::printf("  host kept the seat until the end of the run\n");
    }
    return;
  }
  PrintHeader();
  for (size_t k = 0; k < run.joiners.size(); ++k)
    PrintJoiner(static_cast<int>(k + 1), run.joiners[k]);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each row as it is measured
  std::string only;
  int repeat = 1, seconds = 25;
  bool opus = false;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--opus") {
      opus = true;
    } else if (i + 1 < argc) {
      if (option == "--only") only = argv[i + 1];
      if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
      if (option == "--seconds") seconds = std::max(10, std::atoi(argv[i + 1]));
      ++i;
    }
  }
  std::printf(
      "remote play over emulated lines, %d s per case; lag = submit to shown (pictures), A held to "
      "tone heard (snd); ms unless named; lag1/3, lag3/3: p50 over the first and last third; "
      "sound %s%s\n",
      seconds,
      opus ? "Opus (the snd and chunks columns read codes carried in the samples, which a lossy "
             "codec does not keep: they do not apply)"
           : "PCM",
      geteuid() == 0 ? "" : " (not root: lines skipped)");
  for (int r = 0; r < repeat; ++r) {
    if (repeat > 1) std::printf("== run %d of %d\n", r + 1, repeat);
    for (const Case& c : Cases()) {
      if (only.empty() || c.name.find(only) != std::string::npos) RunCase(c, seconds, opus);
    }
  }
  return 0;
}
