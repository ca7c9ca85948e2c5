/*
 * Turns successive samples of counters into overlay text. Lines pairs each new sample with the
 * stored previous one, so rates and decode time cover just the interval between two calls, while
 * skipped pictures and sound gaps are shown without subtracting the earlier sample. Status lines
 * are guarded by a mutex because other threads may add them; the previous sample and the shown
 * flag are not guarded.
 */
#include "remote/stats_overlay.h"

#include <cstdio>

namespace remote {
namespace {

// A format with one conversion ignores b. Text beyond 95 characters is cut.
std::string Format(const char* format, double a, double b = 0) {
  char text[96];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

void StatsOverlay::AddStatusLine(const std::string& line) {
  std::lock_guard<std::mutex> hold(status_lock_);
  status_.push_back(line);
}

std::vector<std::string> StatsOverlay::Lines(const StatsSample& sample) {
  const StatsSample before = previous_.value_or(sample);
  // Stored even while hidden, so the first lines after Toggle cover one sampling interval, not the
  // whole hidden time. On the first call the sample is compared with itself and the rates come out
  // as 0.
  previous_ = sample;
  if (!shown_) return {};
  std::vector<std::string> lines;
  {
    std::lock_guard<std::mutex> hold(status_lock_);
    lines = status_;
  }
  const double seconds = static_cast<double>(sample.now_ns - before.now_ns) / 1e9;
  const auto per_second = [&](uint64_t now, uint64_t then) {
    return seconds > 0 ? static_cast<double>(now - then) / seconds : 0.0;
  };
  const netplay::ClientStats& c = sample.client;
  lines.push_back(Format("pictures/s: %.1f received, %.1f shown",
                         per_second(c.pictures_received, before.client.pictures_received),
                         per_second(sample.display.shown, before.display.shown)));
  // Adds pictures received but not decoded to those the display skipped: 100 received, 97 decoded
  // and 2 skipped give 5.
  lines.push_back(Format(
      "pictures skipped: %.0f",
      static_cast<double>(c.pictures_received - c.pictures_decoded + sample.display.skipped)));
  lines.push_back(Format("bit rate: %.2f Mbit/s",
                         per_second(c.bytes_received, before.client.bytes_received) * 8 / 1e6));
  lines.push_back(
      Format(c.sound_format == netplay::SoundFormat::kOpus ? "sound: Opus, %.0f kbit/s"
                                                           : "sound: PCM, %.0f kbit/s",
             per_second(c.sound_bytes_received, before.client.sound_bytes_received) * 8 / 1e3));
  const uint64_t decoded = c.pictures_decoded - before.client.pictures_decoded;
  const double decode_ms =
      decoded > 0 ? static_cast<double>(c.decode_ns - before.client.decode_ns) / 1e6 / decoded
                  : 0.0;
  // Half the round trip, the queues on the way (seen as sound coming later than its best),
  // and decoding.
  const double lag_ms = static_cast<double>(c.round_trip_us.value_or(0)) / 2000 +
                        static_cast<double>(sample.sound_delay_ns) / 1e6 + decode_ms;
  // A round trip of 40,000 us adds 20 ms, a sound delay of 5,000,000 ns adds 5 and decoding 3 ms
  // adds 3, giving 28. An unknown round trip counts as 0 here.
  lines.push_back(Format("lag (estimated): %.0f ms", lag_ms));
  lines.push_back(Format("decode: %.1f ms a picture", decode_ms));
  if (sample.sound_playing) {
    lines.push_back(Format("sound gaps: %.0f, %.0f ms dropped as too late",
                           static_cast<double>(sample.sound.gaps),
                           static_cast<double>(sample.sound.dropped_frames) * 1000 / kAudioRate));
    lines.push_back(Format("sound buffered: %.0f ms (aiming at %.0f)",
                           static_cast<double>(sample.sound.queued_frames) * 1000 / kAudioRate,
                           static_cast<double>(sample.sound.target_frames) * 1000 / kAudioRate));
  } else {
    lines.push_back("sound gaps: - (no sound device)");
  }
  lines.push_back(c.round_trip_us
                      ? Format("round trip: %.0f ms", static_cast<double>(*c.round_trip_us) / 1000)
                      : std::string("round trip: unknown"));
  return lines;
}

}  // namespace remote
