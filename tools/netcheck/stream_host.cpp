// netcheck stream-host: a stream host fed a moving, time-stamped picture at 30 a second and a
// coded sound of 800 frames every 1/60 s, both paced by the clock; prints the seats' comings
// and goings with their times, so that a probe joiner (stream-join) can measure the stream.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "netplay/stream/host.h"
#include "platform/clock.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"
#include "tools/netcheck/probe/probe_signal.h"

namespace {

constexpr uint32_t kChunkFrames = 800;                            // 1/60 s at 48 kHz
// Whole nanoseconds, 16666666 a tick. The fraction dropped adds up to about 0.14 ms over an hour
// of 216000 ticks.
constexpr int64_t kTickNs = 1000000000LL * kChunkFrames / 48000;  // a picture every other tick

int Run(const std::vector<std::string>& args) {
  int port = 27360, seconds = 3600;
  uint32_t width = 1280, height = 720;
  std::string value;
  for (size_t i = 0; i < args.size(); ++i) {
    // Stays empty for an unknown option as well as for a value out of range, so the single check
    // at the end of the loop body catches both.
    std::optional<int> number;
    if (netcheck::OptionValue(args, &i, "--port", &value)) {
      number = netcheck::ParseNumber(value, 1, 65535);
      if (number) port = *number;
    } else if (netcheck::OptionValue(args, &i, "--seconds", &value)) {
      number = netcheck::ParseNumber(value, 1, 86400);
      if (number) seconds = *number;
    } else if (netcheck::OptionValue(args, &i, "--width", &value)) {
      number = netcheck::ParseNumber(value, 64, 7680);
      // Clears the lowest bit to make the size even, as the canvas expects: 1281 becomes 1280.
      if (number) width = static_cast<uint32_t>(*number) & ~1u;
    } else if (netcheck::OptionValue(args, &i, "--height", &value)) {
      number = netcheck::ParseNumber(value, 64, 4320);
      if (number) height = static_cast<uint32_t>(*number) & ~1u;
    }
    if (!number) return netcheck::UsageError("stream-host");
  }
  std::string error;
  auto host = netplay::Host::Start(static_cast<uint16_t>(port), "probe", &error);
  if (!host) {
    netcheck::Say(error);
    return netcheck::kFailed;
  }
  netcheck::CatchStopSignals();
  netcheck::StampedCanvas canvas(width, height);
  std::vector<int16_t> sound(2 * kChunkFrames);
  // Taken before "ready" is printed, so a joiner that waits for that line shows up as a change and
  // gets its "joined" line.
  netplay::Roster seen = host->GetRoster();
  netcheck::Say("ready " + std::to_string(port));
  uint64_t pictures = 0, chunks = 0;
  const int64_t start = platform::MonotonicNanos();
  for (int64_t tick = 0; !netcheck::StopRequested(); ++tick) {
    // Each due time is counted from start, not from the tick before, so one late tick doesn't
    // delay the rest. After a stall the sleep time is negative, the sleep returns at once, and the
    // loop catches up.
    const int64_t due = start + tick * kTickNs;
    if (due - start >= seconds * 1000000000LL) break;
    std::this_thread::sleep_for(std::chrono::nanoseconds(due - platform::MonotonicNanos()));
    const netplay::Roster roster = host->GetRoster();
    uint8_t holding_a = 0;
    for (int seat = 1; seat < 4; ++seat) {
      // Compares with the previous tick, so a seat that empties and fills again between two ticks
      // prints nothing.
      if (roster.present[seat] != seen.present[seat]) {
        netcheck::Say("seat " + std::to_string(seat) +
                      (roster.present[seat] ? " joined " : " left ") +
                      std::to_string(platform::MonotonicNanos()));
      }
      netplay::PadState pad;
      if (host->GetInput(seat, &pad) && (pad.buttons & netplay::kPadA)) {
        holding_a |= static_cast<uint8_t>(1 << seat);
      }
    }
    // Has to follow the seat loop, which still needs the old roster for its comparison.
    seen = roster;
    if (tick % 2 == 0) {
      // Read just before the picture is drawn and submitted, so the lag a joiner measures leaves
      // out the sleep and the roster work above.
      const int64_t now = platform::MonotonicNanos();
      host->SubmitVideo(canvas.Step(now), width, height, size_t{width} * 4);
      ++pictures;
    }
    if (host->ClientCount() > 0) {
      // The cast wraps at 65536, a multiple of the 32768 at which the sound code wraps, so the
      // numbers a joiner sees still step by one.
      netcheck::FillCodedSound(holding_a, static_cast<uint16_t>(chunks), &sound);
      host->SubmitAudio(sound.data(), kChunkFrames);
      // Counts only chunks that were submitted. The number stands still while nobody is connected,
      // so a gap seen by a joiner means chunks it didn't get.
      ++chunks;
    }
  }
  netcheck::Say("made pictures " + std::to_string(pictures) + " chunks " + std::to_string(chunks));
  return netcheck::kOk;
}

netcheck::Register reg({"stream-host",
                        "[--port P] [--seconds S] [--width W] [--height H]  (probe host)", Run});

}  // namespace
