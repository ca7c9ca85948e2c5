// Our DhtLookup against libtorrent's own get_peers lookup, on a private network of 200
// libtorrent nodes, from the same namespace and for the same info-hashes. Prints the figures.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/random.h"
#include "reach/dht/dht_lookup.h"
#include "tests/dht/private_dht.h"

namespace {

using reach::testing::DhtNodeProcess;
using reach::testing::PrivateDht;

constexpr int kNodes = 200;
constexpr int kRuns = 20;

struct Run {
  std::optional<double> first_peer_ms;
  double converged_ms = 0;
  double queries = 0;
};

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) out += {digits[c >> 4], digits[c & 15]};
  return out;
}

// The number after "key": in a one-line JSON answer; nothing for null or absent.
std::optional<double> JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\": ");
  if (at == std::string::npos) return std::nullopt;
  const char* start = json.c_str() + at + key.size() + 4;
  char* end = nullptr;
  const double v = std::strtod(start, &end);
  if (end == start) return std::nullopt;
  return v;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5));
  return v[i];
}

struct Summary {
  double first_median, converged_median, queries_median;
};

Summary Report(const char* who, const std::vector<Run>& runs) {
  std::vector<double> first, converged, queries;
  for (const Run& r : runs) {
    if (r.first_peer_ms) first.push_back(*r.first_peer_ms);
    converged.push_back(r.converged_ms);
    queries.push_back(r.queries);
  }
  std::printf(
      "%-11s first peer ms median %7.2f p90 %7.2f (%zu/%zu found) | converged ms median %7.2f p90 "
      "%7.2f | get_peers sent median %5.1f p90 %5.1f\n",
      who, Percentile(first, 0.5), Percentile(first, 0.9), first.size(), runs.size(),
      Percentile(converged, 0.5), Percentile(converged, 0.9), Percentile(queries, 0.5),
      Percentile(queries, 0.9));
  return {Percentile(first, 0.5), Percentile(converged, 0.5), Percentile(queries, 0.5)};
}

int Main() {
  const std::string why = reach::testing::NamespacesUnavailable();
  if (!why.empty()) {
    std::printf("dht lookup benchmark skipped: %s\n", why.c_str());
    return 0;
  }
  std::string error;
  std::printf("starting %d libtorrent nodes...\n", kNodes);
  std::fflush(stdout);
  auto dht = PrivateDht::Start(kNodes, {{"100.64.2.1", "100.64.2.2"}}, &error);
  if (!dht) {
    std::printf("set-up failed: %s\n", error.c_str());
    return 1;
  }
  // libtorrent's own client, in our namespace, joined to the network like any node.
  auto reference = DhtNodeProcess::Start(dht->ClientNamespace(0), "100.64.2.2",
                                         "100.64.1.1-" + std::to_string(kNodes),
                                         dht->folder() + "/reference", &error);
  if (!reference) {
    std::printf("set-up failed: %s\n", error.c_str());
    return 1;
  }
  ::setenv("QUINTORA_DHT_BOOTSTRAP", dht->Bootstrap().c_str(), 1);

  std::vector<std::string> hashes;
  for (int i = 0; i < kRuns; ++i) {
    std::string h(20, '\0');
    platform::SecureRandomBytes(h.data(), h.size());
    hashes.push_back(h);
    dht->Control("announce " + Hex(h) + " " + std::to_string((i * 37) % kNodes));
  }
  // Wait until every hash is stored on several nodes.
  for (int i = 0; i < 300; ++i) {
    const std::string stored = dht->Control("announces");
    int ready = 0;
    for (const std::string& h : hashes) {
      size_t count = 0;
      for (size_t at = stored.find(Hex(h)); at != std::string::npos;
           at = stored.find(Hex(h), at + 1)) {
        ++count;
      }
      ready += count >= 8;
    }
    if (ready == kRuns) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  std::vector<Run> ours, theirs;
  for (int i = 0; i < kRuns; ++i) {
    reach::DhtLookupResult r;
    reach::testing::RunInNamespace(dht->ClientNamespace(0),
                                   [&] { r = reach::DhtLookup(hashes[i], 0, 8000); });
    Run o;
    if (r.first_peer_us >= 0) o.first_peer_ms = static_cast<double>(r.first_peer_us) / 1000;
    o.converged_ms = static_cast<double>(r.lookup_us) / 1000;
    o.queries = r.queries;
    ours.push_back(o);

    const std::string answer = reference->Control("timed_get_peers " + Hex(hashes[i]) + " 0");
    Run t;
    t.first_peer_ms = JsonNumber(answer, "first_peer_ms");
    t.converged_ms = JsonNumber(answer, "done_ms").value_or(-1);
    t.queries = JsonNumber(answer, "queries").value_or(-1);
    theirs.push_back(t);
  }
  std::printf("%d lookups each on %d libtorrent nodes (bootstrap from one node):\n", kRuns, kNodes);
  const Summary a = Report("ours", ours);
  const Summary b = Report("libtorrent", theirs);
  std::printf(
      "goal: time to first peer and to convergence <= libtorrent's: %s; queries %.2f x "
      "libtorrent's (goal <= 1.5): %s\n",
      a.first_median <= b.first_median && a.converged_median <= b.converged_median ? "met"
                                                                                   : "NOT met",
      a.queries_median / b.queries_median,
      a.queries_median <= 1.5 * b.queries_median ? "met" : "NOT met");
  return 0;
}

}  // namespace

int main() { return Main(); }
