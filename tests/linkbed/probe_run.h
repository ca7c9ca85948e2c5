// One run of netcheck's probe host and joiners (stream-host, stream-join), over a link bed or
// on loopback, with the figures each joiner printed and when the host saw seats leave.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/linkbed/link_bed.h"

namespace linkbed {

struct ProbeRunOptions {
  int joiners = 1;
  int seconds = 20;  // how long each joiner listens
  int warmup_seconds = 2;
  uint32_t width = 1280, height = 720;  // the pictures the host submits
  bool through_client = false;          // joiners use the program's stream client
  bool opus = false;                    // joiners of their own offer compressed sound
  // When > 0: the first joiner's line goes dead this long after the joiners started.
  int dead_after_seconds = 0;
};

struct JoinerFigures {
  std::map<std::string, double> figures;  // "figure NAME VALUE" lines
  int64_t gone_ns = 0;                    // when the joiner saw its connection end, or 0
  std::string gone_reason;
  std::string output;
  double Get(const std::string& name) const {
    auto it = figures.find(name);
    return it == figures.end() ? 0 : it->second;
  }
};

struct ProbeRunResult {
  std::string error;  // empty when the run went through
  std::vector<JoinerFigures> joiners;
  int64_t dead_ns = 0;       // when the line was cut
  int64_t seat_left_ns = 0;  // when the host freed the first joiner's seat after that, or 0
  std::string host_output;
};

// bed: the joiners run in c1.., the host in h; null runs everything on loopback.
ProbeRunResult RunProbes(LinkBed* bed, const ProbeRunOptions& options);

}  // namespace linkbed
