/*
 * Feeds hand-made samples to the statistics overlay and compares its text lines. The counters in a
 * sample are running totals, so the overlay keeps the previous sample and turns differences into
 * rates. Each call to Lines therefore changes what the next one reports, and the order of calls
 * matters.
 */
#include "remote/stats_overlay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

// Takes milliseconds; the sample's clock is in nanoseconds.
StatsSample At(int64_t ms) {
  StatsSample s;
  s.now_ns = ms * 1000000;
  return s;
}

TEST(StatsOverlay, FiguresOverTheTimeSinceTheLastSample) {
  StatsOverlay overlay(true);
  StatsSample first = At(1000);
  first.client.pictures_received = 100;
  first.client.pictures_decoded = 100;
  first.client.bytes_received = 1000000;
  first.client.decode_ns = 100 * 2000000;
  first.display.shown = 90;
  first.sound_playing = true;
  first.client.sound_bytes_received = 50000;
  EXPECT_EQ(overlay.Lines(first).size(), 9u);  // no rates yet: zeros

  StatsSample second = first;
  // Half a second later, so each count doubles into a rate: 15 pictures give 30.0/s, and 250000
  // bytes give 4.00 Mbit/s.
  second.now_ns += 500000000;
  second.client.pictures_received += 15;
  second.client.pictures_decoded += 14;  // one failed to decode
  second.client.bytes_received += 250000;
  second.client.decode_ns += 14 * 3000000;
  second.client.round_trip_us = 40000;
  second.client.sound_format = netplay::SoundFormat::kOpus;
  second.client.sound_bytes_received += 6500;
  second.display.shown += 12;
  // Adds to the one picture received but not decoded, giving 3 skipped.
  second.display.skipped = 2;
  second.sound.gaps = 3;
  second.sound.queued_frames = 1920;
  second.sound.target_frames = 1440;
  second.sound.dropped_frames = 480;
  // The expected lag matches half the 40 ms round trip, 3 ms of decoding and this 25 ms: 48 ms.
  second.sound_delay_ns = 25000000;
  overlay.AddStatusLine("a status line");
  EXPECT_EQ(overlay.Lines(second), (std::vector<std::string>{
                                       "a status line",
                                       "pictures/s: 30.0 received, 24.0 shown",
                                       "pictures skipped: 3",
                                       "bit rate: 4.00 Mbit/s",
                                       "sound: Opus, 104 kbit/s",
                                       "lag (estimated): 48 ms",
                                       "decode: 3.0 ms a picture",
                                       "sound gaps: 3, 10 ms dropped as too late",
                                       "sound buffered: 40 ms (aiming at 30)",
                                       "round trip: 40 ms",
                                   }));

  // Hidden: nothing to draw, but samples still count, so the next figures are fresh.
  overlay.Toggle();
  StatsSample third = second;
  third.now_ns += 500000000;
  third.sound_playing = false;
  third.client.round_trip_us.reset();
  third.client.sound_format = netplay::SoundFormat::kPcm;
  // Over half a second this would read 1536 kbit/s if the hidden call had not consumed it.
  third.client.sound_bytes_received += 96000;
  EXPECT_TRUE(overlay.Lines(third).empty());
  overlay.Toggle();
  const auto lines = overlay.Lines(third);
  // Still nine with the status line, because the buffered line goes away without a sound device.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "pictures/s: 0.0 received, 0.0 shown");
  EXPECT_EQ(lines[4], "sound: PCM, 0 kbit/s") << "the hidden sample took the bytes";
  EXPECT_EQ(lines[7], "sound gaps: - (no sound device)");
  EXPECT_EQ(lines[8], "round trip: unknown");
}

}  // namespace
}  // namespace remote
