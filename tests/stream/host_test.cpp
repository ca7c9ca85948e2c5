// The stream host against hand-driven connections and the real codec, all on loopback.
#include "netplay/stream/host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "netplay/stream/roster.h"
#include "netplay/stream/sound_messages.h"
#include "netplay/stream/sound_unpacker.h"
#include "netplay/stream/video_decoder.h"
#include "platform/clock.h"
#include "tests/stream/raw_peer.h"
#include "tests/stream/test_picture.h"
#include "tests/wire/strangers.h"

namespace netplay {
namespace {

using testing::RawPeer;
using testing::Text;

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Seats a peer and reads its Welcome; returns the seat (0 on a refusal or failure).
int Seat(RawPeer& peer, uint8_t wanted, const std::string& name = "P") {
  EXPECT_TRUE(peer.SendHello(wanted, name));
  auto answer = peer.Read();
  if (!answer || answer->type != kWelcome || answer->payload.size() != 1) return 0;
  return answer->payload[0];
}

Roster NextRoster(RawPeer& peer) {
  auto m = peer.ReadType(kRosterUpdate);
  EXPECT_TRUE(m);
  if (!m) return {};
  auto roster = ParseRoster(m->payload.data(), m->payload.size());
  EXPECT_TRUE(roster);
  return roster.value_or(Roster{});
}

TEST(HostHandshake, SeatsAndRefusals) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  struct Step {
    uint8_t wanted;
    uint32_t version;
    int seat;            // expected seat, 0 for a refusal
    const char* reason;  // expected refusal text
  };
  // Seats fill in the order the table gives; peers stay connected throughout.
  const Step steps[] = {
      {1, 1, 0, "version mismatch"},  // even with every seat free
      {2, 2, 2, ""},                  // wanted and free, though seat 1 is free too
      {2, 2, 1, ""},                  // wanted but taken: the lowest free seat
      {7, 2, 3, ""},                  // out of range: the lowest free seat
      {0, 2, 0, "game is full"},
  };
  std::vector<std::unique_ptr<RawPeer>> peers;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.wanted) + " v" + std::to_string(step.version));
    auto peer = std::make_unique<RawPeer>(port);
    ASSERT_TRUE(peer->SendHello(step.wanted, "x", step.version));
    auto answer = peer->Read();
    ASSERT_TRUE(answer);
    if (step.seat) {
      EXPECT_EQ(answer->type, kWelcome);
      EXPECT_EQ(answer->payload, std::vector<uint8_t>{static_cast<uint8_t>(step.seat)});
    } else {
      EXPECT_EQ(answer->type, kRefuse);
      EXPECT_EQ(Text(*answer), step.reason);
      EXPECT_TRUE(peer->EndedByHost());  // refused peers get nothing more
    }
    peers.push_back(std::move(peer));
  }
  // Each seated client was counted before its Welcome went out.
  EXPECT_EQ(host->ClientCount(), 3);
  // The full game left the seated players alone.
  const Roster roster = host->GetRoster();
  EXPECT_EQ(roster.present, (std::array<bool, 4>{true, true, true, true}));
  EXPECT_EQ(roster.name[0], "Hoster");
}

TEST(HostHandshake, FirstMessagesThatAreNotAJoin) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<uint8_t> payload;
    bool with_handler;
    std::optional<uint8_t> answer_type;
    std::string answer;
  } cases[] = {
      {"4-byte hello", kHello, {2, 0, 0, 0}, false, std::nullopt, ""},
      {"lobby join", kLobbyJoinRequest, {1, 2, 3}, false, kLobbyRefusal, "in game"},
      {"query, no handler", kLobbyInfoQuery, {}, false, std::nullopt, ""},
      {"query, handler", kLobbyInfoQuery, {}, true, kLobbyInfoReply, "info!"},
      {"input first", kInput, std::vector<uint8_t>(12), false, std::nullopt, ""},
      {"roster first", kRosterUpdate, {}, false, std::nullopt, ""},
      {"sound offer first", kSoundOffer, {1}, false, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->SetInfoHandler(c.with_handler ? Host::InfoHandler([] {
      return std::vector<uint8_t>{'i', 'n', 'f', 'o', '!'};
    })
                                        : Host::InfoHandler());
    RawPeer peer(port);
    ASSERT_TRUE(peer.Send(c.type, c.payload));
    if (c.answer_type) {
      auto answer = peer.Read();
      ASSERT_TRUE(answer);
      EXPECT_EQ(answer->type, *c.answer_type);
      EXPECT_EQ(Text(*answer), c.answer);
    }
    EXPECT_TRUE(peer.EndedByHost());  // nothing (more): the host stops serving the connection
  }
  // A handler with nothing to say sends nothing.
  host->SetInfoHandler([] { return std::vector<uint8_t>{}; });
  RawPeer quiet(port);
  quiet.Send(kLobbyInfoQuery);
  EXPECT_TRUE(quiet.EndedByHost());
  EXPECT_EQ(host->ClientCount(), 0);
  EXPECT_FALSE(host->GetRoster().present[1]);
}

TEST(HostHandshake, SilenceEndsTheConnectionAfterFiveSeconds) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  RawPeer silent(port);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(silent.EndedByHost());
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(4500));
  // The host still serves others.
  RawPeer next(port);
  EXPECT_EQ(Seat(next, 1), 1);
}

TEST(HostHandshake, StrangersAreBoundedInNumberSizeAndTime) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  std::unique_ptr<RawPeer> joiner;
  testing::ExpectStrangersBounded(port, [&] {
    joiner = std::make_unique<RawPeer>(port);
    return Seat(*joiner, 1) == 1;
  });
  EXPECT_EQ(host->ClientCount(), 1);
}

TEST(HostHandshake, HeaderOverTheLimitFreesTheSeat) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  RawPeer watcher(port), greedy(port);
  ASSERT_EQ(Seat(watcher, 1, "W"), 1);
  ASSERT_EQ(Seat(greedy, 2, "G"), 2);
  while (!NextRoster(watcher).present[2]) {
  }
  const uint8_t header[5] = {0x01, 0x00, 0x80, 0x00, kInput};  // 8,388,609 bytes
  ASSERT_TRUE(SendAll(greedy.socket, header, sizeof header));
  EXPECT_FALSE(greedy.ReadType(kWelcome));  // only the end of the connection stops this
  // Both joins announced seat 2; the leave follows them.
  while (NextRoster(watcher).present[2]) {
  }
  EXPECT_EQ(host->ClientCount(), 1);
}

TEST(HostRoster, NamesAreCleanedAndLeavesAreAnnounced) {
  uint16_t port;
  auto host = testing::StartHost(&port, "");
  ASSERT_TRUE(host);
  RawPeer a(port), b(port);
  ASSERT_EQ(Seat(a, 1, std::string(40, 'n')), 1);
  Roster r = NextRoster(a);
  EXPECT_EQ(r.name[0], "Player");
  EXPECT_EQ(r.name[1], std::string(32, 'n'));
  ASSERT_EQ(Seat(b, 0, ""), 2);
  r = NextRoster(a);
  EXPECT_EQ(r.name[2], "Player");
  EXPECT_EQ(NextRoster(b), r);
  {
    RawPeer c(port);
    ASSERT_EQ(Seat(c, 3, "tab\there"), 3);
    EXPECT_EQ(NextRoster(a).name[3], "tab?here");
  }
  r = NextRoster(a);
  EXPECT_FALSE(r.present[3]);
  EXPECT_EQ(r.name[3], "");
  EXPECT_TRUE(r.present[2]);
  // The freed seat goes to the next player who asks for it.
  RawPeer d(port);
  EXPECT_EQ(Seat(d, 3, "D"), 3);
}

TEST(HostInput, OnlyTwelveBytePadStatesCount) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  PadState pad{1, 2, 3, 4, 5, 6, 7};
  const PadState untouched = pad;
  EXPECT_FALSE(host->GetInput(0, &pad));
  EXPECT_FALSE(host->GetInput(4, &pad));
  EXPECT_FALSE(host->GetInput(2, &pad));
  EXPECT_EQ(pad, untouched);
  RawPeer peer(port);
  ASSERT_EQ(Seat(peer, 2), 2);
  ASSERT_TRUE(host->GetInput(2, &pad));
  EXPECT_EQ(pad, PadState{});

  auto send = [&](const PadState& state, size_t size) {
    std::vector<uint8_t> bytes(kPadStateSize + 1, 0x55);
    EncodePadState(state, bytes.data());
    bytes.resize(size);
    ASSERT_TRUE(peer.Send(kInput, bytes));
  };
  auto wait_for = [&](const PadState& want) {
    for (int i = 0; i < 500; ++i) {
      PadState got;
      if (host->GetInput(2, &got) && got == want) return true;
      Pause(5);
    }
    return false;
  };
  const PadState first{kPadA, 10, 20, -100, 100, -200, 200};
  send(first, 12);
  EXPECT_TRUE(wait_for(first));
  send(PadState{kPadB}, 11);
  send(PadState{kPadX}, 13);
  // Messages are read in order: once this one lands, the two before it were seen and ignored.
  const PadState last{kPadY, 1, 1, 1, 1, 1, 1};
  send(last, 12);
  EXPECT_TRUE(wait_for(last));
}

// A client's view of the video: decodes everything it receives.
struct Viewer {
  RawPeer peer;
  std::unique_ptr<VideoDecoder> decoder = CreateDecoder();
  explicit Viewer(uint16_t port, int receive_buffer = 0) : peer(port, receive_buffer) {}

  std::optional<VideoHeader> NextPicture(Frame* frame = nullptr, bool* decoded = nullptr) {
    auto m = peer.ReadType(kVideoFrame);
    if (!m) return std::nullopt;
    auto header = ParseVideoHeader(m->payload.data(), m->payload.size());
    Frame f;
    const bool ok =
        decoder->Decode(m->payload.data() + kVideoHeaderSize, m->payload.size() - kVideoHeaderSize,
                        header->width, header->height, frame ? frame : &f);
    if (decoded) *decoded = ok;
    return header;
  }
};

// Feeds pictures at about 30 a second from a thread of its own until stopped.
struct Producer {
  Host& host;
  uint32_t width, height;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> submitted{0};
  std::thread thread;
  // bands: the same BandPicture each time instead of a moving one.
  Producer(Host& h, uint32_t w, uint32_t ht, bool bands = false) : host(h), width(w), height(ht) {
    thread = std::thread([this, bands] {
      const size_t stride = width * 4 + 12;
      const auto still =
          bands ? testing::BandPicture(width, height, stride) : std::vector<uint8_t>{};
      while (!stop) {
        const auto pixels =
            bands ? still : testing::MovingPicture(width, height, stride, submitted);
        host.SubmitVideo(pixels.data(), width, height, stride);
        ++submitted;
        Pause(34);
      }
    });
  }
  ~Producer() {
    stop = true;
    thread.join();
  }
};

TEST(HostVideo, OddSizesAreTrimmedAndTheFirstPictureIsAKeyframe) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  Viewer viewer(port);
  ASSERT_EQ(Seat(viewer.peer, 1), 1);
  Producer producer(*host, 641, 361);
  Frame frame;
  bool decoded = false;
  auto header = viewer.NextPicture(&frame, &decoded);
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->keyframe);
  EXPECT_EQ(header->width, 640u);
  EXPECT_EQ(header->height, 360u);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(frame.width, 640u);
  EXPECT_EQ(frame.height, 360u);
  for (int i = 0; i < 3; ++i) {
    header = viewer.NextPicture(&frame, &decoded);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->keyframe);
    EXPECT_TRUE(decoded);
  }
}

// Through the real encoder and decoder: a picture larger than 1280 x 720 arrives scaled down
// with its aspect kept, and every band still in its place and colour.
TEST(HostVideo, LargerPicturesArriveScaledDownWithTheirBandsInPlace) {
  const struct {
    uint32_t width, height, sent_width, sent_height;
  } cases[] = {
      {2560, 1440, 1280, 720},
      {3840, 2160, 1280, 720},
      {1920, 1200, 1152, 720},  // 16:10
      {1280, 720, 1280, 720},   // fits: not scaled
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    uint16_t port;
    auto host = testing::StartHost(&port);
    ASSERT_TRUE(host);
    Viewer viewer(port);
    ASSERT_EQ(Seat(viewer.peer, 1), 1);
    Producer producer(*host, c.width, c.height, true);
    Frame frame;
    bool decoded = false;
    const auto header = viewer.NextPicture(&frame, &decoded);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, c.sent_width);
    EXPECT_EQ(header->height, c.sent_height);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(frame.width, c.sent_width);
    ASSERT_EQ(frame.height, c.sent_height);
    testing::ExpectBands(frame.pixels, frame.width, frame.height);
  }
}

TEST(HostVideo, PicturesAreCappedAtAboutThirtyASecond) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  const auto picture = testing::MovingPicture(64, 64, 256, 0);
  host->SubmitVideo(picture.data(), 64, 64, 256);  // nobody seated: nothing is encoded
  Viewer viewer(port);
  ASSERT_EQ(Seat(viewer.peer, 1), 1);
  // 100 offers a second for about one second; a loaded machine stretches the sleeps, so the
  // cap is checked against the time the offers really took (plus the 100 ms the schedule may
  // lag behind, which lets a few pictures out back to back at the start).
  const int64_t started = platform::MonotonicMillis();
  for (int i = 0; i < 100; ++i) {
    host->SubmitVideo(picture.data(), 64, 64, 256);
    Pause(10);
  }
  const int64_t took = platform::MonotonicMillis() - started;
  viewer.peer.socket.SetReceiveTimeout(500);
  int received = 0;
  while (viewer.NextPicture()) ++received;
  EXPECT_GE(received, 5);
  EXPECT_LE(received, took / 33 + 5) << "offers took " << took << " ms";
}

TEST(HostVideo, KeyframeRequestIsAnsweredWithAKeyframe) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  Viewer viewer(port);
  ASSERT_EQ(Seat(viewer.peer, 1), 1);
  Producer producer(*host, 320, 240);
  ASSERT_TRUE(viewer.NextPicture()->keyframe);
  for (int i = 0; i < 3; ++i) ASSERT_FALSE(viewer.NextPicture()->keyframe);
  ASSERT_TRUE(viewer.peer.Send(kKeyframeRequest));
  // The picture already with the encoder may go out first.
  bool keyframe = false;
  for (int i = 0; i < 3 && !keyframe; ++i) keyframe = viewer.NextPicture()->keyframe;
  EXPECT_TRUE(keyframe);
}

TEST(HostVideo, OverflowedClientResumesAtAKeyframeAndOthersGoOn) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  Viewer fast(port), slow(port, 32768);
  ASSERT_EQ(Seat(fast.peer, 1), 1);
  ASSERT_EQ(Seat(slow.peer, 2), 2);
  {
    Producer producer(*host, 320, 240);
    ASSERT_TRUE(fast.NextPicture()->keyframe);
    ASSERT_FALSE(fast.NextPicture()->keyframe);
  }
  // The fast client keeps reading on a thread of its own and checks every picture.
  std::atomic<int> fast_keyframes{0}, fast_pictures{0};
  std::atomic<bool> fast_failed{false};
  std::thread reader([&] {
    while (auto m = fast.peer.Read()) {
      if (m->type != kVideoFrame) continue;
      Frame f;
      if (!fast.decoder->Decode(m->payload.data() + kVideoHeaderSize,
                                m->payload.size() - kVideoHeaderSize, 320, 240, &f)) {
        fast_failed = true;
      }
      ++fast_pictures;
      if (m->payload[8]) ++fast_keyframes;
    }
  });
  // Sound at a pace the fast client follows, far beyond what the slow client's queue and
  // socket buffers hold; small chunks at the end fill its queue to the brim.
  std::vector<int16_t> sound(2 * 100000, 7);
  for (int i = 0; i < 40; ++i) {
    host->SubmitAudio(sound.data(), 100000);
    Pause(40);
  }
  for (int i = 0; i < 4000; ++i) host->SubmitAudio(sound.data(), 64);
  {
    // The next pictures no longer fit: the slow client waits for a keyframe, but asks for one
    // only once it has room again, so the fast client gets no burst of keyframes meanwhile.
    Producer producer(*host, 320, 240);
    for (int i = 0; i < 500 && fast_pictures < 8; ++i) Pause(10);
    EXPECT_EQ(fast_keyframes, 0);
    // The slow client reads again: after the sound, its first picture is a keyframe.
    bool audio_seen = false;
    std::vector<bool> after_audio;  // keyframe flags of the pictures since the last chunk
    while (!audio_seen || after_audio.size() < 5) {
      auto m = slow.peer.Read();
      ASSERT_TRUE(m);
      if (m->type == kAudioChunk) {
        audio_seen = true;
        after_audio.clear();
      } else if (m->type == kVideoFrame) {
        Frame f;
        EXPECT_TRUE(slow.decoder->Decode(m->payload.data() + kVideoHeaderSize,
                                         m->payload.size() - kVideoHeaderSize, 320, 240, &f));
        after_audio.push_back(m->payload[8] == 1);
      }
    }
    EXPECT_TRUE(after_audio[0]);
  }
  // The slow client's keyframes come from a picture stream of its own, or at most one a
  // second from the shared one.
  EXPECT_LE(fast_keyframes, 2);
  EXPECT_FALSE(fast_failed);
  host.reset();  // ends the fast reader
  reader.join();
}

// Sound as it is submitted, 800 frames at a time, with values that tell the frames apart.
std::vector<int16_t> SoundChunk(int index) {
  std::vector<int16_t> sound(1600);
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = static_cast<int16_t>(index * 1600 + i);
  return sound;
}

// Sends the offer and returns the host's answer (empty when none came).
std::optional<SoundFormat> Offer(RawPeer& peer, const std::vector<uint8_t>& offer) {
  EXPECT_TRUE(peer.Send(kSoundOffer, offer));
  const auto choice = peer.ReadType(kSoundChoice);
  if (!choice) return std::nullopt;
  return ParseSoundChoice(choice->payload.data(), choice->payload.size());
}

// A client of the written protocol never offers: it gets PCM, byte for byte, and no message of
// a type it does not know, beside one of ours that takes Opus.
TEST(HostSound, ClientThatNeverOffersGetsPcmBesideOneThatTakesOpus) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  RawPeer written(port), ours(port);
  ASSERT_EQ(Seat(written, 1), 1);
  ASSERT_EQ(Seat(ours, 2), 2);
  ASSERT_EQ(Offer(ours, EncodeSoundOffer({SoundFormat::kOpus})), SoundFormat::kOpus);
  // Offered again: answered only once, so a client cannot fill its own queue with answers.
  ASSERT_TRUE(ours.Send(kSoundOffer, EncodeSoundOffer({SoundFormat::kOpus})));
  Pause(100);
  for (int i = 0; i < 6; ++i) {
    const auto sound = SoundChunk(i);
    host->SubmitAudio(sound.data(), 800);
  }
  for (int i = 0; i < 6; ++i) {
    const auto sound = SoundChunk(i);
    std::optional<Message> m;
    while ((m = written.Read()) && m->type == kRosterUpdate) {
    }
    ASSERT_TRUE(m) << i;
    ASSERT_EQ(m->type, kAudioChunk) << i;
    EXPECT_EQ(m->payload.size(), 3200u);
    EXPECT_EQ(std::memcmp(m->payload.data(), sound.data(), 3200), 0) << i;
  }
  // 4,800 frames are ten whole frames of 10 ms, all the Opus client gets.
  std::string error;
  SoundUnpacker unpacker(CreateAudioDecoder(&error));
  size_t frames = 0;
  std::vector<int16_t> pcm;
  while (frames < 4800) {
    const auto m = ours.Read();
    ASSERT_TRUE(m) << frames;
    EXPECT_NE(m->type, kAudioChunk);
    EXPECT_NE(m->type, kSoundChoice) << "a second answer";
    if (m->type != kOpusChunk) continue;
    ASSERT_TRUE(unpacker.Unpack(m->payload.data(), m->payload.size(), &pcm));
    frames += pcm.size() / 2;
  }
  EXPECT_EQ(frames, 4800u);
}

TEST(HostSound, OfferOfNothingItKnowsIsAnsweredWithPcm) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  RawPeer peer(port);
  ASSERT_EQ(Seat(peer, 1), 1);
  ASSERT_EQ(Offer(peer, {9, 200}), SoundFormat::kPcm);
  const auto sound = SoundChunk(0);
  host->SubmitAudio(sound.data(), 800);
  const auto m = peer.ReadType(kAudioChunk);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->payload.size(), 3200u);
}

TEST(HostLifecycle, StopsWithClientsConnected) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (uint8_t seat = 1; seat <= 3; ++seat) {
    viewers.push_back(std::make_unique<Viewer>(port));
    ASSERT_EQ(Seat(viewers.back()->peer, seat), seat);
  }
  RawPeer waiting(port);  // connected, no first message yet
  {
    Producer producer(*host, 320, 240);
    for (auto& v : viewers) ASSERT_TRUE(v->NextPicture());
    std::vector<int16_t> sound(1600, 1);
    host->SubmitAudio(sound.data(), 800);
  }
  host.reset();
  for (auto& v : viewers) {
    while (v->peer.Read()) {
    }
  }
  EXPECT_TRUE(waiting.EndedByHost());
}

TEST(HostLifecycle, RestartedHostGetsItsPortBack) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  RawPeer peer(port);
  ASSERT_EQ(Seat(peer, 1), 1);
  host.reset();  // the host ends the connection first, so its side lingers in TIME_WAIT
  EXPECT_FALSE(peer.ReadType(kWelcome));
  std::string error;
  EXPECT_TRUE(Host::Start(port, "again", &error)) << error;
}

TEST(HostLifecycle, SecondHostOnTheSamePortFails) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  std::string error;
  EXPECT_EQ(Host::Start(port, "again", &error), nullptr);
  EXPECT_EQ(error, "could not listen on port " + std::to_string(port) +
                       " (is another game or lobby using it?)");
}

}  // namespace
}  // namespace netplay
