// netcheck dht-lookup: one DHT walk for an info-hash, optionally announcing a port.
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "reach/dht/dht_lookup.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

// Turns 40 hex digits of either case into 20 raw bytes, two digits at a time: "4a" gives 4 * 16 +
// 10 = 74. out may hold part of the result when this fails.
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

int Run(const std::vector<std::string>& args) {
  const std::string name = "dht-lookup";
  std::string info_hash;
  // Port 0 means no --announce was given; the option itself accepts only 1 to 65535, so the two
  // can't be confused.
  int port = 0, budget = 8000;
  if (args.empty() || !ParseHex20(args[0], &info_hash)) return netcheck::UsageError(name);
  // After the hash, arguments come in pairs of option and value; a lone last one is a usage error.
  for (size_t i = 1; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return netcheck::UsageError(name);
    std::optional<int> value;
    // An out-of-range number leaves value empty, which makes the condition false and leads to the
    // usage error.
    if (args[i] == "--announce" && (value = netcheck::ParseNumber(args[i + 1], 1, 65535))) {
      port = *value;
    } else if (args[i] == "--budget" &&
               (value = netcheck::ParseNumber(args[i + 1], 0, 3'600'000))) {
      budget = *value;
    } else {
      return netcheck::UsageError(name);
    }
  }
  const int64_t start = platform::MonotonicMillis();
  const reach::DhtLookupResult r =
      reach::DhtLookup(info_hash, static_cast<uint16_t>(port), static_cast<uint64_t>(budget));
  netcheck::Say("responded " + std::to_string(r.responded));
  netcheck::Say("announced " + std::to_string(r.announced));
  if (!r.external_address.empty()) netcheck::Say("external address " + r.external_address);
  netcheck::Say("queries " + std::to_string(r.queries));
  netcheck::Say("elapsed " + std::to_string(platform::MonotonicMillis() - start));
  for (const reach::DhtPeer& p : r.peers) {
    netcheck::Say("peer " + p.address + ":" + std::to_string(p.port));
  }
  // One response is enough for success, even when no peers were found.
  return r.responded > 0 ? netcheck::kOk : netcheck::kFailed;
}

// Constructing this static object adds the command to the shared list, so nothing has to call into
// this file by name.
netcheck::Register reg({"dht-lookup", "INFOHASH_HEX [--announce PORT] [--budget MS]", Run});

}  // namespace
