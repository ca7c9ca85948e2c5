// netcheck stream-watch: takes a seat at a stream host (the game, or quintora_net --test-host)
// and counts what arrives, from the first decoded picture on.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "netplay/lobby/join_target.h"
#include "netplay/stream/client.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"

namespace {

// Joins through the program's stream client and averages what its callbacks count over a fixed
// time. Run waits for the first picture, which switches counting on, sleeps for the measuring
// time, closes the client and prints rates per second. The callbacks and Run share one Counts,
// which has to outlive the client.
constexpr int kFirstPictureSeconds = 30;

// Atomic because the client's callbacks write these while Run waits and reads.
struct Counts {
  std::atomic<bool> counting{false};
  std::atomic<bool> gone{false};
  std::atomic<uint32_t> width{0}, height{0};
  std::atomic<int64_t> pictures{0}, chunks{0}, sound_frames{0};
};

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return netcheck::UsageError("stream-watch");
  int seconds = 5;
  std::string name = "netcheck", value;
  for (size_t i = 1; i < args.size(); ++i) {
    if (netcheck::OptionValue(args, &i, "--seconds", &value)) {
      const auto n = netcheck::ParseNumber(value, 1, 600);
      if (!n) return netcheck::UsageError("stream-watch");
      seconds = *n;
    } else if (!netcheck::OptionValue(args, &i, "--name", &name)) {
      return netcheck::UsageError("stream-watch");
    }
  }
  const auto target = netplay::ParseJoinTarget(args[0]);
  if (!target) return netcheck::UsageError("stream-watch");

  Counts counts;
  netplay::ClientCallbacks callbacks;
  callbacks.on_frame = [&](const netplay::Frame& frame) {
    counts.width = frame.width;
    counts.height = frame.height;
    // exchange returns the old value, so the first picture only opens the count: 151 pictures
    // arriving over 5 s count as 150, or 30.0/s.
    if (counts.counting.exchange(true)) ++counts.pictures;  // the first one starts the count
  };
  callbacks.on_audio = [&](const int16_t*, uint32_t frames) {
    // Sound from before the first picture is left out, so both rates cover the same stretch.
    if (!counts.counting) return;
    ++counts.chunks;
    counts.sound_frames += frames;
  };
  callbacks.on_disconnected = [&](const std::string&) { counts.gone = true; };
  std::string error;
  auto client = netplay::Client::Connect(target->host, target->port, name, 0, callbacks, &error);
  if (!client) {
    netcheck::Say(error);
    return netcheck::kFailed;
  }
  netcheck::Say("seated in seat " + std::to_string(client->Seat() + 1));
  // Counts sleeps of 10 ms, not clock time, so the limit is at least 30 s. A host that leaves also
  // ends the wait; the figures are still printed, but the result is kFailed.
  for (int waited = 0; !counts.counting && !counts.gone; waited += 10) {
    if (waited >= kFirstPictureSeconds * 1000) {
      netcheck::Say("no picture in " + std::to_string(kFirstPictureSeconds) + " seconds");
      return netcheck::kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  // Divides by the time measured, since a sleep may last longer than asked.
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Read before the client is closed, so a disconnect set off by our own closing is not blamed on
  // the host.
  const bool gone = counts.gone;
  client.reset();
  char line[160];
  std::snprintf(line, sizeof line,
                "%ux%u pictures %.1f/s sound chunks %.1f/s sound frames %.0f/s over %.1f s",
                counts.width.load(), counts.height.load(),
                static_cast<double>(counts.pictures) / elapsed,
                static_cast<double>(counts.chunks) / elapsed,
                static_cast<double>(counts.sound_frames) / elapsed, elapsed);
  netcheck::Say(line);
  if (gone) netcheck::Say("the host closed the game");
  return gone ? netcheck::kFailed : netcheck::kOk;
}

netcheck::Register reg({"stream-watch", "TARGET [--seconds N] [--name NAME]", Run});

}  // namespace
