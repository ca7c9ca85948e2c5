/*
 * Runs one netcheck host with its joiners and turns what they print into figures. RunProbes starts
 * the host, waits until its output says "ready", starts the joiners, cuts the first one's line if
 * asked, and stops the host only after the joiners have ended. The processes report through output
 * files, which are parsed once their writers are done; only the host's file is also polled during
 * the run. The first error is kept in the result, and processes already started are still waited
 * for. Times printed by netcheck are compared directly with this process's monotonic clock, so
 * both must use the same one.
 */
#include "tests/linkbed/probe_run.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/clock.h"
#include "platform/socket.h"

namespace linkbed {
namespace {

const std::string kNetcheck = QUINTORA_BIN_DIR "/netcheck";
constexpr int kReadyMs = 15000;
constexpr int kGraceMs = 30000;  // beyond a joiner's own seconds, before it counts as hung
constexpr int64_t kSeatWaitNs = 30000000000LL;  // after a line died, for the host to free it

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A loopback port that was free a moment ago.
uint16_t FreeLoopbackPort() {
  platform::Socket probe =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  probe.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
  return probe.LocalAddress()->port();
}

// Without a bed: the program's output goes to out through the shell's redirection.
std::unique_ptr<platform::ChildProcess> SpawnHere(const std::filesystem::path& out,
                                                  const std::vector<std::string>& args,
                                                  std::string* error) {
  // The shell takes the first word after the command as $0, here netcheck, and the rest as "$@".
  // exec replaces the shell, so that terminating the child reaches netcheck itself. The output
  // path travels in the environment and needs no quoting.
  std::vector<std::string> argv = {"-c", "exec \"$0\" \"$@\" >\"$PROBE_OUT\" 2>&1", kNetcheck};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::SpawnOptions options;
  options.environment = {"PROBE_OUT=" + out.string()};
  return platform::SpawnProcess("/bin/sh", argv, options, error);
}

// Picks out two kinds of line and ignores the rest, which stays readable in output. "figure
// pictures 120" stores 120 under pictures, a later line of the same name replacing it; "gone 5000
// no answer" gives the time 5000 and the reason "no answer".
JoinerFigures ParseJoiner(const std::string& text) {
  JoinerFigures j;
  j.output = text;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string kind, name;
    words >> kind;
    if (kind == "figure") {
      double value = 0;
      words >> name >> value;
      j.figures[name] = value;
    } else if (kind == "gone") {
      words >> j.gone_ns;
      std::getline(words >> std::ws, j.gone_reason);
    }
  }
  return j;
}

// The host's "seat K left TIME" line for seat 1 at or after since.
int64_t SeatLeft(const std::string& host_output, int64_t since) {
  std::istringstream lines(host_output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string seat, what;
    int number = 0;
    int64_t at = 0;
    // With since at 500, "seat 1 left 400" is passed over as an earlier leave and "seat 1 left
    // 700" returns 700. A line that does not parse in full is skipped, and 0 means no such line.
    if (words >> seat >> number >> what >> at && seat == "seat" && number == 1 && what == "left" &&
        at >= since) {
      return at;
    }
  }
  return 0;
}

}  // namespace

ProbeRunResult RunProbes(LinkBed* bed, const ProbeRunOptions& options) {
  ProbeRunResult result;
  const std::filesystem::path folder = bed ? bed->Folder() : std::filesystem::temp_directory_path();
  // Keeps the files of separate runs apart when they share a folder.
  const std::string tag = std::to_string(platform::MonotonicNanos());
  // A bed's host has a namespace of its own and so can use a fixed port, while on loopback other
  // programs may hold it.
  const uint16_t port = bed ? 27360 : FreeLoopbackPort();
  const std::string address = bed ? LinkBed::HostAddress() : "127.0.0.1";
  auto spawn = [&](const std::string& who, const std::filesystem::path& out,
                   const std::vector<std::string>& args) {
    return bed ? bed->Spawn(who, out, kNetcheck, args, &result.error)
               : SpawnHere(out, args, &result.error);
  };

  const std::filesystem::path host_out = folder / ("probe-host-" + tag + ".txt");
  // The host gets 60 seconds more than the joiners, 80 for the default 20. That outlasts the 30
  // seconds of grace they have, so it does not end under them.
  auto host = spawn("h", host_out,
                    {"stream-host", "--port", std::to_string(port), "--seconds",
                     std::to_string(options.seconds + kGraceMs / 1000 + 30), "--width",
                     std::to_string(options.width), "--height", std::to_string(options.height)});
  if (!host) return result;
  // Polls about every 20 ms and gives up after some 15 seconds, or at once when the host has
  // ended.
  for (int waited = 0; ReadAll(host_out).find("ready") == std::string::npos; waited += 20) {
    if (waited > kReadyMs || !host->Running()) {
      result.error = "probe host did not start: " + ReadAll(host_out);
      host->Terminate(true);
      host->Wait(-1);
      return result;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  std::vector<std::unique_ptr<platform::ChildProcess>> joiners;
  std::vector<std::filesystem::path> outs;
  // A failed start sets result.error and ends the loop. The code below still waits for the joiners
  // already running and stops the host.
  for (int k = 1; k <= options.joiners && result.error.empty(); ++k) {
    outs.push_back(folder / ("probe-joiner" + std::to_string(k) + "-" + tag + ".txt"));
    // The same k numbers the namespace and the seat, so cutting c1 later is what should free seat
    // 1, the one SeatLeft looks for.
    std::vector<std::string> args = {"stream-join", address,
                                     "--port",      std::to_string(port),
                                     "--seat",      std::to_string(k),
                                     "--seconds",   std::to_string(options.seconds),
                                     "--warmup",    std::to_string(options.warmup_seconds),
                                     "--press"};
    if (options.through_client) args.push_back("--client");
    if (options.opus) args.push_back("--opus");
    auto joiner = spawn("c" + std::to_string(k), outs.back(), args);
    if (joiner) joiners.push_back(std::move(joiner));
  }
  const int64_t started = platform::MonotonicNanos();
  if (options.dead_after_seconds > 0 && bed && result.error.empty()) {
    std::this_thread::sleep_for(std::chrono::seconds(options.dead_after_seconds));
    // Taken before the cut, so the measured delays include the time the script needs. If the cut
    // fails, 0 turns off the wait for the seat.
    result.dead_ns = platform::MonotonicNanos();
    if (!bed->Dead("c1", true, &result.error)) result.dead_ns = 0;
  }
  for (auto& joiner : joiners) {
    // The joiners share one deadline counted from started: with 20 seconds it is 50000 ms, and
    // after 21 seconds of waiting 29000 are left for the next. The lower bound of 1 matters
    // because -1 is what this code passes to wait without a limit.
    const int64_t left_ms =
        options.seconds * 1000 + kGraceMs - (platform::MonotonicNanos() - started) / 1000000;
    if (!joiner->Wait(static_cast<int>(std::max<int64_t>(left_ms, 1)))) {
      joiner->Terminate(true);
      joiner->Wait(-1);
      if (result.error.empty()) result.error = "a probe joiner hung";
    }
  }
  // The host may free a dead line's seat later than the joiner gave up on it.
  while (result.dead_ns && !SeatLeft(ReadAll(host_out), result.dead_ns) &&
         platform::MonotonicNanos() - result.dead_ns < kSeatWaitNs && host->Running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The host is first asked to end, which lets it finish its output, and is killed only if it is
  // still there after 10 seconds.
  host->Terminate(false);
  if (!host->Wait(10000)) {
    host->Terminate(true);
    host->Wait(-1);
  }
  // Read after the host has ended, so that no line is cut short, and before its file is removed.
  result.host_output = ReadAll(host_out);
  std::filesystem::remove(host_out);
  for (const auto& out : outs) {
    result.joiners.push_back(ParseJoiner(ReadAll(out)));
    std::filesystem::remove(out);
  }
  if (result.dead_ns) result.seat_left_ns = SeatLeft(result.host_output, result.dead_ns);
  return result;
}

}  // namespace linkbed
