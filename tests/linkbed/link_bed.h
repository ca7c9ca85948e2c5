// Emulated internet lines between a stream host and its joiners, for tests and benchmarks:
// network namespaces of this run's own ("h" the host, "c1".."cN" the joiners) on one bridge,
// with delay and jitter (vde2's wirefilter), rate limits (tbf), loss and dead lines (nftables)
// set per line. Needs root and the programs of .ci/packages.txt. Everything it made, processes
// included, is removed when the bed is destroyed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/process.h"

namespace linkbed {

struct BedError {
  bool skip = false;  // not root, or a program missing: the caller should skip, not fail
  std::string text;
};

class LinkBed {
 public:
  enum class Direction { kUp, kDown };

  // clients: 1 to 9. Null with *error set when the bed cannot be made.
  static std::unique_ptr<LinkBed> Create(int clients, BedError* error);
  virtual ~LinkBed() = default;

  static std::string HostAddress() { return "10.77.0.1"; }
  static std::string ClientAddress(int k) { return "10.77.0." + std::to_string(10 + k); }

  // who: "h" or "cK". Each returns false with the script's output in *error on failure.
  // Delay and jitter each way on who's line.
  virtual bool Delay(const std::string& who, int ms, int jitter_ms, std::string* error) = 0;
  // A token bucket on who's uplink (what it sends) or downlink.
  virtual bool Rate(const std::string& who, Direction direction, int kbit, std::string* error) = 0;
  virtual bool Loss(const std::string& who, int percent, std::string* error) = 0;
  // Drops everything to and from who, until switched off again.
  virtual bool Dead(const std::string& who, bool dead, std::string* error) = 0;
  // Drops connection attempts (SYNs) to the host's port, like a port that is not forwarded.
  virtual bool DropPort(uint16_t port, std::string* error) = 0;

  // Starts program in who's namespace, its output going to the file out.
  virtual std::unique_ptr<platform::ChildProcess> Spawn(const std::string& who,
                                                        const std::filesystem::path& out,
                                                        const std::string& program,
                                                        const std::vector<std::string>& args,
                                                        std::string* error) = 0;
  // The name of who's network namespace, for programs started some other way.
  virtual std::string Namespace(const std::string& who) const = 0;
  // A folder of the bed's own for outputs; removed with the bed.
  virtual const std::filesystem::path& Folder() const = 0;
};

}  // namespace linkbed
