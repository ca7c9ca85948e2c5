// netcheck dht-lookup: one DHT walk for an info-hash, optionally announcing a port.
#include <string>
#include <vector>

#include "platform/clock.h"
#include "reach/dht/dht_lookup.h"
#include "tools/netcheck/command.h"

namespace {

bool ParseHex20(const std::string& hex, std::string* out) {
  if (hex.size() != 40) return false;
  out->clear();
  for (size_t i = 0; i < 40; i += 2) {
    unsigned value = 0;
    for (char c : hex.substr(i, 2)) {
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return false;
      value = value * 16 + static_cast<unsigned>(digit);
    }
    out->push_back(static_cast<char>(value));
  }
  return true;
}

bool ParseNumber(const std::string& text, uint64_t max, uint64_t* out) {
  if (text.empty() || text.size() > 19) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

int Run(const std::vector<std::string>& args) {
  const std::string name = "dht-lookup";
  std::string info_hash;
  uint64_t port = 0, budget = 8000;
  if (args.empty() || !ParseHex20(args[0], &info_hash)) return netcheck::UsageError(name);
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return netcheck::UsageError(name);
    if (args[i] == "--announce") {
      if (!ParseNumber(args[i + 1], 65535, &port) || port == 0) return netcheck::UsageError(name);
    } else if (args[i] == "--budget") {
      if (!ParseNumber(args[i + 1], 3'600'000, &budget)) return netcheck::UsageError(name);
    } else {
      return netcheck::UsageError(name);
    }
  }
  const int64_t start = platform::MonotonicMillis();
  const netplay::DhtLookupResult r =
      netplay::DhtLookup(info_hash, static_cast<uint16_t>(port), budget);
  netcheck::Say("responded " + std::to_string(r.responded));
  netcheck::Say("announced " + std::to_string(r.announced));
  if (!r.external_address.empty()) netcheck::Say("external address " + r.external_address);
  netcheck::Say("queries " + std::to_string(r.queries));
  netcheck::Say("elapsed " + std::to_string(platform::MonotonicMillis() - start));
  for (const netplay::DhtPeer& p : r.peers) {
    netcheck::Say("peer " + p.address + ":" + std::to_string(p.port));
  }
  return r.responded > 0 ? netcheck::kOk : netcheck::kFailed;
}

netcheck::Register reg({"dht-lookup", "INFOHASH_HEX [--announce PORT] [--budget MS]", Run});

}  // namespace
