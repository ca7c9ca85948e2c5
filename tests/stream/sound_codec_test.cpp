// Opus through the real encoder and decoder: a tone keeps its pitch and level, silence stays
// silent, and a frame the host dropped is made up without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

#include "netplay/stream/audio_decoder.h"
#include "netplay/stream/audio_encoder.h"
#include "netplay/stream/sound_messages.h"
#include "netplay/stream/sound_packer.h"
#include "netplay/stream/sound_unpacker.h"

namespace netplay {
namespace {

// Interleaved stereo: a sine of left_hz on the left, right_hz on the right.
std::vector<int16_t> Tone(double left_hz, double right_hz, double amplitude, uint32_t frames) {
  std::vector<int16_t> out(size_t{frames} * 2);
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kSoundRate;
    out[2 * i] = static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * left_hz * t));
    out[2 * i + 1] =
        static_cast<int16_t>(amplitude * std::sin(2 * std::numbers::pi * right_hz * t));
  }
  return out;
}

// One channel's frequency from its upward zero crossings, and its RMS level.
struct Measured {
  double hz = 0, rms = 0;
};
Measured Measure(const std::vector<int16_t>& pcm, int channel, size_t from_frame) {
  Measured m;
  size_t first = 0, last = 0, crossings = 0;
  double sum = 0;
  const size_t frames = pcm.size() / 2;
  for (size_t i = from_frame + 1; i < frames; ++i) {
    const int16_t a = pcm[2 * (i - 1) + channel], b = pcm[2 * i + channel];
    sum += static_cast<double>(b) * b;
    if (a < 0 && b >= 0) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings > 1)
    m.hz = (crossings - 1) * double{kSoundRate} / static_cast<double>(last - first);
  m.rms = std::sqrt(sum / static_cast<double>(frames - from_frame - 1));
  return m;
}

std::vector<int16_t> RoundTrip(const std::vector<int16_t>& in) {
  std::string error;
  auto encoder = CreateAudioEncoder(&error);
  auto decoder = CreateAudioDecoder(&error);
  EXPECT_TRUE(encoder && decoder) << error;
  if (!encoder || !decoder) return {};
  std::vector<int16_t> out;
  std::vector<uint8_t> packet;
  size_t bytes = 0;
  for (size_t at = 0; at + kCodedFrameFrames * 2 <= in.size(); at += kCodedFrameFrames * 2) {
    EXPECT_TRUE(encoder->Encode(in.data() + at, &packet));
    bytes += packet.size();
    EXPECT_TRUE(decoder->Decode(packet.data(), packet.size(), &out));
  }
  // The bit rate is a mean: single packets may be larger.
  const double kbits =
      static_cast<double>(bytes) * 8 / 1000 / (static_cast<double>(in.size()) / 2 / kSoundRate);
  EXPECT_LE(kbits, 110);
  return out;
}

TEST(SoundCodec, ToneKeepsItsPitchAndLevelOnEachChannel) {
  const double amplitude = 12000;
  const auto out = RoundTrip(Tone(440, 1000, amplitude, kSoundRate));
  ASSERT_EQ(out.size(), size_t{kSoundRate} * 2);
  const size_t settled = kCodedFrameFrames * 5;  // the codec's start-up and delay
  const double rms_in = amplitude / std::sqrt(2.0);
  const struct {
    int channel;
    double hz;
  } channels[] = {{0, 440}, {1, 1000}};
  for (const auto& c : channels) {
    const Measured m = Measure(out, c.channel, settled);
    std::printf("channel %d: %.2f Hz (sent %.0f), level %.1f dB of the input's\n", c.channel, m.hz,
                c.hz, 20 * std::log10(m.rms / rms_in));
    EXPECT_NEAR(m.hz, c.hz, c.hz * 0.005) << c.channel;
    EXPECT_NEAR(20 * std::log10(m.rms / rms_in), 0.0, 1.0) << c.channel;
  }
}

TEST(SoundCodec, SilenceStaysSilent) {
  const auto out = RoundTrip(std::vector<int16_t>(size_t{kSoundRate} * 2, 0));
  ASSERT_EQ(out.size(), size_t{kSoundRate} * 2);
  int loudest = 0;
  for (int16_t s : out) loudest = std::max(loudest, std::abs(int{s}));
  EXPECT_EQ(loudest, 0);
}

TEST(SoundCodec, DecoderRefusesWhatIsNoPacket) {
  std::string error;
  auto decoder = CreateAudioDecoder(&error);
  ASSERT_TRUE(decoder) << error;
  std::vector<int16_t> out;
  EXPECT_FALSE(decoder->Decode(nullptr, 0, &out));
  EXPECT_FALSE(decoder->Conceal(0, &out));
  EXPECT_FALSE(decoder->Conceal(kMostPacketFrames + 1, &out));
  EXPECT_TRUE(out.empty());
}

// The largest step between neighbouring samples of either channel, from from_frame on.
int LargestStep(const std::vector<int16_t>& pcm, size_t from_frame) {
  int step = 0;
  for (size_t i = (from_frame + 1) * 2; i < pcm.size(); ++i) {
    step = std::max(step, std::abs(pcm[i] - pcm[i - 2]));
  }
  return step;
}

TEST(SoundPacking, ChunksOfAnyLengthBecomeWholeNumberedFrames) {
  std::string error;
  SoundPacker packer(CreateAudioEncoder(&error));
  const auto sound = Tone(440, 440, 8000, 800 * 3);
  std::vector<std::vector<uint8_t>> out;
  // 800 frames: one frame of 480 out, 320 wait; 1120: two more, 160 wait; 960: two more.
  const size_t expected_packets[] = {1, 2, 2};
  uint32_t next = 0;
  for (int i = 0; i < 3; ++i) {
    packer.Add(sound.data() + size_t{800} * 2 * i, 800, &out);
    ASSERT_EQ(out.size(), 1u) << i;
    const auto chunk = ParseOpusChunk(out[0].data(), out[0].size());
    ASSERT_TRUE(chunk) << i;
    EXPECT_EQ(chunk->first_sequence, next) << i;
    EXPECT_EQ(chunk->packets.size(), expected_packets[i]) << i;
    next += static_cast<uint32_t>(chunk->packets.size());
  }
  packer.Add(sound.data(), 100, &out);
  EXPECT_TRUE(out.empty());
  // A long chunk is split so that no message decodes to more than its bound.
  const auto long_sound = Tone(440, 440, 8000, kCodedFrameFrames * (kMostChunkPackets + 5));
  packer.Clear();
  packer.Add(long_sound.data(), kCodedFrameFrames * (kMostChunkPackets + 5), &out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(ParseOpusChunk(out[0].data(), out[0].size())->packets.size(), kMostChunkPackets);
  EXPECT_EQ(ParseOpusChunk(out[1].data(), out[1].size())->first_sequence, next + kMostChunkPackets);
}

// After nobody listened, the next listener's sound is coded as by a new encoder: nothing of the
// sound before comes through.
TEST(SoundPacking, ClearedPackerCodesLikeANewOne) {
  std::string error;
  SoundPacker used(CreateAudioEncoder(&error)), fresh(CreateAudioEncoder(&error));
  const auto loud = Tone(300, 500, 20000, kCodedFrameFrames * 5);
  const auto quiet = Tone(440, 440, 3000, kCodedFrameFrames * 3);
  std::vector<std::vector<uint8_t>> a, b;
  used.Add(loud.data(), kCodedFrameFrames * 5 - 100, &a);
  used.Clear();
  used.Add(quiet.data(), kCodedFrameFrames * 3, &a);
  fresh.Add(quiet.data(), kCodedFrameFrames * 3, &b);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  const auto from_used = ParseOpusChunk(a[0].data(), a[0].size());
  const auto from_fresh = ParseOpusChunk(b[0].data(), b[0].size());
  ASSERT_TRUE(from_used && from_fresh);
  ASSERT_EQ(from_used->packets.size(), 3u);
  ASSERT_EQ(from_fresh->packets.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(std::equal(from_used->packets[i].begin(), from_used->packets[i].end(),
                           from_fresh->packets[i].begin(), from_fresh->packets[i].end()))
        << i;
  }
}

TEST(SoundPacking, DroppedChunkIsMadeUpWithoutAClick) {
  std::string error;
  SoundPacker packer(CreateAudioEncoder(&error));
  SoundUnpacker unpacker(CreateAudioDecoder(&error));
  const double amplitude = 12000;
  const uint32_t chunks = 60;
  const auto sound = Tone(440, 660, amplitude, kCodedFrameFrames * chunks);
  const size_t dropped = 30;
  std::vector<int16_t> out, pcm;
  std::vector<std::vector<uint8_t>> payloads;
  for (size_t i = 0; i < chunks; ++i) {
    packer.Add(sound.data() + i * kCodedFrameFrames * 2, kCodedFrameFrames, &payloads);
    ASSERT_EQ(payloads.size(), 1u);
    if (i == dropped) continue;
    ASSERT_TRUE(unpacker.Unpack(payloads[0].data(), payloads[0].size(), &pcm));
    out.insert(out.end(), pcm.begin(), pcm.end());
  }
  // The gap was filled: the stream is as long as what was sent.
  ASSERT_EQ(out.size(), sound.size());
  // A tone's own steepest step, and what cutting 10 ms out of the raw sound would make.
  const int tone_step = LargestStep(sound, 0);
  std::vector<int16_t> spliced(sound.begin(), sound.begin() + dropped * kCodedFrameFrames * 2);
  spliced.insert(spliced.end(), sound.begin() + (dropped + 1) * kCodedFrameFrames * 2, sound.end());
  const int splice_step = LargestStep(spliced, 0);
  const int concealed_step = LargestStep(out, kCodedFrameFrames * 5);
  std::printf("largest step: tone %d, concealed %d, raw sound cut %d\n", tone_step, concealed_step,
              splice_step);
  EXPECT_LE(concealed_step, 2 * tone_step);
  EXPECT_GT(splice_step, 2 * tone_step) << "the cut must make a click for the bound to mean it";
}

TEST(SoundPacking, UnpackerRefusesWhatIsNoChunk) {
  std::string error;
  SoundUnpacker unpacker(CreateAudioDecoder(&error));
  std::vector<int16_t> pcm = {1, 2};
  const uint8_t too_short[] = {0, 0, 0};
  EXPECT_FALSE(unpacker.Unpack(too_short, sizeof too_short, &pcm));
  EXPECT_TRUE(pcm.empty());
  // A packet that does not decode, before any that did, makes nothing.
  const auto garbage = EncodeOpusChunk(0, {{0xff, 0xff, 0xff}});
  EXPECT_TRUE(unpacker.Unpack(garbage.data(), garbage.size(), &pcm));
}

TEST(SoundMessages, OfferChoiceAndChunkPayloads) {
  const struct {
    std::vector<uint8_t> offer;
    bool can_opus;
    SoundFormat picked;
  } picks[] = {
      {{1}, true, SoundFormat::kOpus},
      {{1}, false, SoundFormat::kPcm},
      {{}, true, SoundFormat::kPcm},
      {{7, 200, 1}, true, SoundFormat::kOpus},  // unknown formats are passed over
      {{0, 1}, true, SoundFormat::kPcm},        // the client's order counts
      {std::vector<uint8_t>(kMostOfferedFormats, 9), true, SoundFormat::kPcm},
  };
  for (const auto& p : picks) {
    EXPECT_EQ(PickSoundFormat(p.offer.data(), p.offer.size(), p.can_opus), p.picked);
  }
  std::vector<uint8_t> late(kMostOfferedFormats, 9);
  late.push_back(1);
  EXPECT_EQ(PickSoundFormat(late.data(), late.size(), true), SoundFormat::kPcm)
      << "only the first formats of an offer are looked at";
  EXPECT_EQ(EncodeSoundOffer({SoundFormat::kOpus}), std::vector<uint8_t>{1});

  const uint8_t opus = 1, pcm = 0, unknown = 2, two[] = {1, 1};
  EXPECT_EQ(ParseSoundChoice(&opus, 1), SoundFormat::kOpus);
  EXPECT_EQ(ParseSoundChoice(&pcm, 1), SoundFormat::kPcm);
  EXPECT_FALSE(ParseSoundChoice(&unknown, 1));
  EXPECT_FALSE(ParseSoundChoice(two, 2));
  EXPECT_FALSE(ParseSoundChoice(two, 0));

  const auto bytes = EncodeOpusChunk(0x01020304, {{7, 8, 9}, {5}});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1, 3, 0, 7, 8, 9, 1, 0, 5}));
  const auto chunk = ParseOpusChunk(bytes.data(), bytes.size());
  ASSERT_TRUE(chunk);
  EXPECT_EQ(chunk->first_sequence, 0x01020304u);
  ASSERT_EQ(chunk->packets.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(chunk->packets[0].begin(), chunk->packets[0].end()),
            (std::vector<uint8_t>{7, 8, 9}));
  // Every cut inside a packet, and a chunk without packets, is refused.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    if (cut == 9) continue;  // ends exactly after the first packet: a chunk of one
    EXPECT_FALSE(ParseOpusChunk(bytes.data(), cut)) << cut;
  }
  EXPECT_FALSE(ParseOpusChunk(EncodeOpusChunk(1, {{}}).data(), 6)) << "an empty packet";
  const std::vector<std::vector<uint8_t>> many(kMostChunkPackets + 1, {1});
  const auto too_many = EncodeOpusChunk(0, many);
  EXPECT_FALSE(ParseOpusChunk(too_many.data(), too_many.size()));
  const std::vector<std::vector<uint8_t>> most(kMostChunkPackets, {1});
  const auto enough = EncodeOpusChunk(0, most);
  EXPECT_TRUE(ParseOpusChunk(enough.data(), enough.size()));
}

}  // namespace
}  // namespace netplay
