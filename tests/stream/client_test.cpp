// The stream client against hand-written hosts and against the real host, on loopback.
#include "netplay/stream/client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "netplay/stream/host.h"
#include "netplay/stream/sound_packer.h"
#include "netplay/stream/video_encoder.h"
#include "platform/process.h"
#include "tests/lobby/netns.h"
#include "tests/stream/raw_peer.h"
#include "tests/stream/test_picture.h"

namespace netplay {
namespace {

using testing::Text;

// A listening socket that plays the host by hand, one connection at a time.
struct FakeHost {
  platform::Socket listener;
  uint16_t port = 0;

  FakeHost() {
    listener =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    listener.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    listener.Listen(4);
    port = listener.LocalAddress()->port();
  }

  platform::Socket Accept() {
    platform::Socket s = listener.Accept();
    s.SetReceiveTimeout(10000);
    return s;
  }
};

bool Send(platform::Socket& s, uint8_t type, const std::vector<uint8_t>& payload = {}) {
  const auto frame = EncodeFrame(type, payload.data(), payload.size());
  return SendAll(s, frame.data(), frame.size());
}

// Everything the callbacks saw, in order, safe to read from the test's thread.
struct Events {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::string> log;  // "roster", "audio N", "frame WxH", "gone: reason"
  std::vector<Roster> rosters;
  std::vector<std::vector<int16_t>> audio;

  ClientCallbacks Callbacks() {
    ClientCallbacks c;
    c.on_frame = [this](const Frame& f) {
      Add("frame " + std::to_string(f.width) + "x" + std::to_string(f.height));
    };
    c.on_audio = [this](const int16_t* samples, uint32_t frames) {
      {
        std::lock_guard<std::mutex> hold(lock);
        audio.emplace_back(samples, samples + 2 * frames);
      }
      Add("audio " + std::to_string(frames));
    };
    c.on_roster = [this](const Roster& r) {
      {
        std::lock_guard<std::mutex> hold(lock);
        rosters.push_back(r);
      }
      Add("roster");
    };
    c.on_disconnected = [this](const std::string& reason) { Add("gone: " + reason); };
    return c;
  }
  Roster RosterAt(size_t i) {
    std::lock_guard<std::mutex> hold(lock);
    return rosters.at(i);
  }
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    log.push_back(line);
    changed.notify_all();
  }
  // Waits (bounded) until the log passes the check; returns a copy.
  std::vector<std::string> WaitUntil(
      const std::function<bool(const std::vector<std::string>&)>& ok) {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait_for(hold, std::chrono::seconds(20), [&] { return ok(log); });
    return log;
  }
  // Waits until the log has at least n entries.
  std::vector<std::string> WaitFor(size_t n) {
    return WaitUntil([n](const auto& seen) { return seen.size() >= n; });
  }
  std::vector<std::string> WaitUntilGone() {
    return WaitUntil(
        [](const auto& seen) { return !seen.empty() && seen.back().rfind("gone", 0) == 0; });
  }
  size_t Count(const std::string& line) {
    std::lock_guard<std::mutex> hold(lock);
    return static_cast<size_t>(std::count(log.begin(), log.end(), line));
  }
};

struct ConnectResult {
  std::unique_ptr<Client> client;
  std::string error;
};

// Runs Connect on a thread while the fake host answers with the given messages.
ConnectResult ConnectAgainst(FakeHost& fake, const std::function<void(platform::Socket&)>& answer,
                             Events* events = nullptr, const std::string& name = "Ann",
                             int seat = 2) {
  ConnectResult result;
  std::thread joiner([&] {
    result.client =
        Client::Connect("127.0.0.1", fake.port, name, seat,
                        events ? events->Callbacks() : ClientCallbacks{}, &result.error);
  });
  platform::Socket s = fake.Accept();
  answer(s);
  joiner.join();
  return result;
}

TEST(ClientConnect, HelloCarriesVersionSeatAndCleanedName) {
  FakeHost fake;
  Message hello;
  auto r = ConnectAgainst(
      fake,
      [&](platform::Socket& s) {
        ASSERT_TRUE(ReadMessage(s, &hello));
        Send(s, kWelcome, {3});
      },
      nullptr, std::string(35, 'z') + "\n", 0x103);
  ASSERT_TRUE(r.client) << r.error;
  EXPECT_EQ(r.client->Seat(), 3);
  EXPECT_EQ(hello.type, kHello);
  std::vector<uint8_t> want = {2, 0, 0, 0, 3};  // the wanted seat's low byte
  want.insert(want.end(), 32, 'z');
  EXPECT_EQ(hello.payload, want);
}

TEST(ClientConnect, AnswersThatFailTheJoin) {
  struct Case {
    const char* what;
    std::optional<uint8_t> type;  // nullopt: close without an answer
    std::vector<uint8_t> payload;
    std::string error;
  } cases[] = {
      {"seat 0", kWelcome, {0}, "bad answer from host"},
      {"seat 4", kWelcome, {4}, "bad answer from host"},
      {"two bytes", kWelcome, {1, 1}, "bad answer from host"},
      {"empty welcome", kWelcome, {}, "bad answer from host"},
      {"roster first", kRosterUpdate, {}, "bad answer from host"},
      {"empty refusal", kRefuse, {}, "host refused: "},
      {"full",
       kRefuse,
       {'g', 'a', 'm', 'e', ' ', 'i', 's', ' ', 'f', 'u', 'l', 'l'},
       "host refused: game is full"},
      {"closed", std::nullopt, {}, "no answer from host"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost fake;
    auto r = ConnectAgainst(fake, [&](platform::Socket& s) {
      Message hello;
      ASSERT_TRUE(ReadMessage(s, &hello));
      if (c.type) Send(s, *c.type, c.payload);
      s.Shutdown();
    });
    EXPECT_EQ(r.client, nullptr);
    EXPECT_EQ(r.error, c.error);
  }
}

TEST(ClientConnect, SilentOrTricklingHostGivesUpAfterFiveSeconds) {
  // Keeps the connection open until Connect has given up; the trickler sends its Welcome a
  // byte every two seconds, which a limit per receive would never end.
  for (const bool trickle : {false, true}) {
    FakeHost fake;
    const auto start = std::chrono::steady_clock::now();
    auto r = ConnectAgainst(fake, [trickle](platform::Socket& s) {
      Message hello;
      ReadMessage(s, &hello);
      const std::vector<uint8_t> welcome = EncodeFrame(kWelcome, "\1", 1);
      for (size_t i = 0; trickle && i < welcome.size() && s.WaitReadable(2000) == 0; ++i) {
        SendAll(s, &welcome[i], 1);
      }
      s.SetReceiveTimeout(15000);
      ReadMessage(s, &hello);
    });
    EXPECT_EQ(r.client, nullptr) << trickle;
    EXPECT_EQ(r.error, "no answer from host") << trickle;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, std::chrono::milliseconds(4500)) << trickle;
    EXPECT_LT(took, std::chrono::milliseconds(9000)) << trickle;
  }
}

TEST(ClientConnect, NobodyListening) {
  const uint16_t port = testing::FreePort();
  std::string error;
  ConnectFailure failure = ConnectFailure::kNone;
  EXPECT_EQ(Client::Connect("127.0.0.1", port, "x", 1, {}, &error, &failure), nullptr);
  EXPECT_EQ(error, "could not connect to 127.0.0.1 (the host may need to forward TCP port " +
                       std::to_string(port) + " on their router)");
  EXPECT_EQ(failure, ConnectFailure::kUnreachable) << "the kind a waiting join retries";
}

// Name look-ups meant to fail run in a network namespace of their own, where they fail at
// once without asking any resolver.
TEST(ClientConnect, UnknownName) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  std::string error;
  ConnectFailure failure = ConnectFailure::kNone;
  EXPECT_EQ(Client::Connect("nowhere.invalid", 27360, "x", 1, {}, &error, &failure), nullptr);
  EXPECT_EQ(error, "could not find nowhere.invalid");
  EXPECT_EQ(failure, ConnectFailure::kNotFound);
}

// A listener whose queue of unaccepted connections is full drops further SYNs, as a router that
// does not forward the port does.
struct DroppingPort {
  FakeHost fake;
  std::vector<platform::Socket> fillers;

  DroppingPort() {
    fake.listener.Listen(0);
    const auto address = platform::SocketAddress::FromIpv4(0x7F000001, fake.port);
    for (int i = 0; i < 16; ++i) {
      auto s =
          platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
      const bool connected = s.ConnectWithin(address, 300);
      if (!connected) return;
      fillers.push_back(std::move(s));
    }
    ADD_FAILURE() << "the listener's queue never filled";
  }
};

TEST(ClientConnect, SilentPortFailsInTimeAndCanBeCancelled) {
  DroppingPort port;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Client::Connect("127.0.0.1", port.fake.port, "x", 1, {}, &error), nullptr);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(error, "could not connect to 127.0.0.1 (the host may need to forward TCP port " +
                       std::to_string(port.fake.port) + " on their router)");
  EXPECT_GE(took, std::chrono::milliseconds(kConnectLimitMs - 100));

  // A cancel from another thread ends the attempt soon.
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  const auto again = std::chrono::steady_clock::now();
  EXPECT_EQ(Client::Connect("127.0.0.1", port.fake.port, "x", 1, {}, &error, nullptr, &cancel),
            nullptr);
  canceller.join();
  std::printf("cancelled attempt took %lld ms (the limit is %d ms)\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - again)
                                         .count()),
              kConnectLimitMs);
  EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(kConnectLimitMs));
}

// Seats a client with the fake host and hands over the host's end of the connection.
struct Seated {
  FakeHost fake;
  Events events;
  platform::Socket host_end;
  std::unique_ptr<Client> client;

  Seated() {
    auto r = ConnectAgainst(
        fake,
        [&](platform::Socket& s) {
          Message hello;
          ReadMessage(s, &hello);
          Send(s, kWelcome, {1});
          host_end = std::move(s);
        },
        &events);
    client = std::move(r.client);
    EXPECT_TRUE(client) << r.error;
  }

  // The client's first message after its Welcome.
  Message ReadOffer() {
    Message offer;
    EXPECT_TRUE(ReadMessage(host_end, &offer));
    EXPECT_EQ(offer.type, kSoundOffer);
    return offer;
  }
};

TEST(ClientReceive, MessagesReachTheCallbacksInOrder) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  platform::Socket& host = seated.host_end;
  Roster roster;
  roster.present = {true, true, false, false};
  roster.name = {"Hoster", "Ann", "", ""};
  const auto full = EncodeRoster(roster);
  // Cut inside the third entry's name: dropped.
  Roster three = roster;
  three.present[2] = true;
  three.name[2] = "Third";
  auto cut = EncodeRoster(three);
  cut.resize(cut.size() - 2 - 3);
  Send(host, kRosterUpdate, cut);
  Send(host, kRosterUpdate, full);
  Send(host, kAudioChunk, {1, 0, 2, 0, 9, 9});  // 6 bytes: one frame
  Send(host, kAudioChunk, {1, 2, 3});           // 3 bytes: dropped
  Send(host, 99, {1, 2, 3});                    // unknown: ignored
  Send(host, kVideoFrame, {1, 2, 3});           // shorter than its header: ignored
  ASSERT_TRUE(StartVideoCoding());
  auto encoder = CreateEncoder(64, 48, kStreamFrameRate, kStreamBitRate);
  ASSERT_TRUE(encoder) << "no H.264 encoder";
  const auto picture = testing::MovingPicture(64, 48, 256, 0);
  std::vector<uint8_t> bytes;
  bool keyframe = false;
  ASSERT_TRUE(encoder->Encode(picture.data(), 256, false, &bytes, &keyframe));
  // The header's size limits the picture handed out.
  Send(host, kVideoFrame, EncodeVideoFrame({64, 30, keyframe}, bytes.data(), bytes.size()));
  const uint8_t too_long[5] = {0x01, 0x00, 0x80, 0x00, kAudioChunk};  // 8,388,609 bytes
  SendAll(host, too_long, sizeof too_long);
  const auto log = seated.events.WaitFor(4);
  EXPECT_EQ(log, (std::vector<std::string>{"roster", "audio 1", "frame 64x30",
                                           "gone: host closed the game"}));
  EXPECT_EQ(seated.events.RosterAt(0), roster);
  EXPECT_EQ(seated.events.audio.at(0), (std::vector<int16_t>{1, 2}));
}

TEST(ClientReceive, DestroyingTheClientCallsNoCallback) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  std::atomic<bool> stop{false};
  std::thread streamer([&] {
    const std::vector<uint8_t> chunk(3200, 0);
    while (!stop && Send(seated.host_end, kAudioChunk, chunk)) {
    }
  });
  seated.events.WaitFor(3);
  seated.client.reset();
  const size_t seen = seated.events.WaitFor(0).size();
  stop = true;
  streamer.join();
  const auto log = seated.events.WaitFor(0);
  EXPECT_EQ(log.size(), seen);
  for (const auto& line : log) EXPECT_EQ(line.rfind("gone", 0), std::string::npos);
}

TEST(ClientInput, SendsChangesAtOnceAndRepeatsEveryHundredMilliseconds) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  PadState pad;                   // all zero, the same as "nothing sent yet"
  seated.client->SendInput(pad);  // the first call always sends
  seated.client->SendInput(pad);  // unchanged and too soon: nothing
  pad.right_trigger = 1;
  seated.client->SendInput(pad);  // changed: at once
  std::this_thread::sleep_for(std::chrono::milliseconds(110));
  seated.client->SendInput(pad);  // unchanged but due again
  seated.client.reset();
  std::vector<Message> got;
  Message m;
  int offers = 0;
  while (ReadMessage(seated.host_end, &m)) {
    // Beside the input only the sound offer goes out, once, before any input.
    if (m.type == kSoundOffer) {
      EXPECT_TRUE(got.empty());
      ++offers;
    } else {
      got.push_back(m);
    }
  }
  EXPECT_EQ(offers, 1);
  // The client's own repeat may have sent the changed state once more during the wait, in
  // place of the last call or beside it; never within 100 ms of the change.
  ASSERT_GE(got.size(), 3u);
  ASSERT_LE(got.size(), 4u);
  uint8_t zero[kPadStateSize] = {}, one[kPadStateSize] = {};
  one[3] = 1;
  EXPECT_EQ(got[0].payload, std::vector<uint8_t>(zero, zero + kPadStateSize));
  EXPECT_EQ(got[1].payload, std::vector<uint8_t>(one, one + kPadStateSize));
  for (size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i].payload, got[1].payload);
  for (const auto& message : got) EXPECT_EQ(message.type, kInput);
}

// A host that sends nothing but whose TCP acknowledges is alive: the client stays, and keeps
// sending its input about every 100 ms although its owner never calls SendInput.
TEST(ClientLink, QuietHostIsKeptAndHearsInputRepeats) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  const auto start = std::chrono::steady_clock::now();
  int inputs = 0;
  Message m;
  while (std::chrono::steady_clock::now() - start <
             std::chrono::nanoseconds(kSilentLinkNs + 1500000000) &&
         ReadMessage(seated.host_end, &m)) {
    inputs += m.type == kInput;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(seated.events.Count("gone: connection lost"), 0u);
  EXPECT_TRUE(seated.events.WaitFor(0).empty());
  // At least one every 100 ms, with room for a slow machine's late wake-ups.
  EXPECT_GE(inputs, static_cast<int>(seconds * 10 * 0.7)) << "over " << seconds << " s";
  EXPECT_LE(inputs, static_cast<int>(seconds * 10) + 2);
}

// The line to a streaming host goes dead (every packet dropped): the client says so within a
// few seconds, without waiting for TCP's own minutes-long give-up.
TEST(ClientLink, DeadLineIsReported) {
  if (!testing::RunInOwnNetworkNamespace()) return;  // the packet filter stays inside
  Seated seated;
  ASSERT_TRUE(seated.client);
  seated.host_end.SetSendTimeout(200);
  std::atomic<bool> stop{false};
  std::thread streamer([&] {
    const std::vector<uint8_t> chunk(3200, 0);
    while (!stop && Send(seated.host_end, kAudioChunk, chunk)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  });
  seated.events.WaitFor(5);
  ASSERT_TRUE(testing::DropEveryArrivingPacket());
  const auto cut = std::chrono::steady_clock::now();
  const auto log = seated.events.WaitUntilGone();
  const auto took = std::chrono::steady_clock::now() - cut;
  stop = true;
  streamer.join();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "gone: connection lost");
  std::printf(
      "the dead line was reported after %lld ms\n",
      static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// A host of the written protocol ignores the offer and never answers it: the client plays its
// PCM, and takes no compressed sound it was never promised.
TEST(ClientSound, HostThatIgnoresTheOfferIsPlayedAsPcm) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  EXPECT_EQ(seated.ReadOffer().payload, EncodeSoundOffer({SoundFormat::kOpus}));
  std::string error;
  SoundPacker packer(CreateAudioEncoder(&error));
  std::vector<std::vector<uint8_t>> opus;
  const std::vector<int16_t> tone(kCodedFrameFrames * 2, 900);
  packer.Add(tone.data(), kCodedFrameFrames, &opus);
  ASSERT_EQ(opus.size(), 1u);
  Send(seated.host_end, kOpusChunk, opus[0]);
  std::vector<uint8_t> pcm(kCodedFrameFrames * 4);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<uint8_t>(i);
  Send(seated.host_end, kAudioChunk, pcm);
  seated.events.WaitFor(1);
  seated.host_end.Shutdown();
  const auto log = seated.events.WaitUntilGone();
  EXPECT_EQ(log, (std::vector<std::string>{"audio 480", "gone: host closed the game"}));
  const auto* samples = reinterpret_cast<const int16_t*>(pcm.data());
  EXPECT_EQ(seated.events.audio.at(0), std::vector<int16_t>(samples, samples + 960));
  const ClientStats stats = seated.client->Stats();
  EXPECT_EQ(stats.sound_format, SoundFormat::kPcm);
  EXPECT_EQ(stats.sound_bytes_received, kFrameHeaderSize + pcm.size());
}

// A host that takes the offer answers once, then sends coded sound, which the client decodes.
TEST(ClientSound, ChosenOpusIsDecoded) {
  Seated seated;
  ASSERT_TRUE(seated.client);
  seated.ReadOffer();
  Send(seated.host_end, kSoundChoice, {static_cast<uint8_t>(SoundFormat::kOpus)});
  std::string error;
  SoundPacker packer(CreateAudioEncoder(&error));
  std::vector<std::vector<uint8_t>> opus;
  const std::vector<int16_t> sound(800 * 2, 700);
  size_t bytes = 0;
  for (int i = 0; i < 3; ++i) {  // 2,400 frames: five whole frames of 480
    packer.Add(sound.data(), 800, &opus);
    for (const auto& payload : opus) {
      Send(seated.host_end, kOpusChunk, payload);
      bytes += kFrameHeaderSize + payload.size();
    }
  }
  seated.events.WaitUntil([](const auto& seen) { return seen.size() >= 3; });
  seated.host_end.Shutdown();
  const auto log = seated.events.WaitUntilGone();
  EXPECT_EQ(log, (std::vector<std::string>{"audio 480", "audio 960", "audio 960",
                                           "gone: host closed the game"}));
  const ClientStats stats = seated.client->Stats();
  EXPECT_EQ(stats.sound_format, SoundFormat::kOpus);
  EXPECT_EQ(stats.sound_bytes_received, bytes);
}

// The real pair: pictures, sound, roster and pads both ways.
// The host makes a new encoder when the encoded size changes (the game's resolution, or a lower
// size for a slow link, and back): the client's pictures follow each new size at once.
TEST(ClientWithHost, PicturesFollowEachNewSize) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  Events events;
  std::string error;
  auto client = Client::Connect("127.0.0.1", port, "Remote", 1, events.Callbacks(), &error);
  ASSERT_TRUE(client) << error;
  uint32_t step = 0;
  size_t seen_before = 0;
  for (auto [w, h] : {std::pair{320u, 240u}, {160u, 120u}, {320u, 240u}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    const std::string line = "frame " + std::to_string(w) + "x" + std::to_string(h);
    const size_t wanted = (w == 320 ? seen_before : 0) + 3;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (events.Count(line) < wanted && std::chrono::steady_clock::now() < give_up) {
      const auto picture = testing::MovingPicture(w, h, w * 4, step++);
      host->SubmitVideo(picture.data(), w, h, w * 4);
      std::this_thread::sleep_for(std::chrono::milliseconds(34));
    }
    EXPECT_GE(events.Count(line), wanted);
    if (w == 320) seen_before = events.Count(line);
  }
}

TEST(ClientWithHost, PlaysThroughTheRealHost) {
  uint16_t port;
  auto host = testing::StartHost(&port);
  ASSERT_TRUE(host);
  Events events;
  std::string error;
  auto client = Client::Connect("::1", port, "Remote", 3, events.Callbacks(), &error);
  if (!client) client = Client::Connect("127.0.0.1", port, "Remote", 3, events.Callbacks(), &error);
  ASSERT_TRUE(client) << error;
  EXPECT_EQ(client->Seat(), 3);
  ASSERT_EQ(events.WaitFor(1).at(0), "roster");
  EXPECT_EQ(events.RosterAt(0).name[3], "Remote");

  const PadState pad{kPadA, 0, 200, 1000, -1000, 0, 0};
  client->SendInput(pad);
  // A busy machine encodes fewer of the offered pictures: offer them until 20 came through.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (uint32_t step = 0;
       events.Count("frame 640x360") < 20 && std::chrono::steady_clock::now() < give_up; ++step) {
    const auto picture = testing::MovingPicture(641, 361, 641 * 4, step);
    host->SubmitVideo(picture.data(), 641, 361, 641 * 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(34));
  }
  // The pair takes Opus: two whole frames of 10 ms come out as one chunk.
  std::vector<int16_t> sound(1920, -3);
  host->SubmitAudio(sound.data(), 960);
  events.WaitUntil([](const auto& seen) {
    return std::find(seen.begin(), seen.end(), "audio 960") != seen.end();
  });
  EXPECT_EQ(client->Stats().sound_format, SoundFormat::kOpus);
  PadState seen;
  ASSERT_TRUE(host->GetInput(3, &seen));
  EXPECT_EQ(seen, pad);
  host.reset();
  const auto log = events.WaitUntilGone();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "gone: host closed the game");
  int frames = 0, audio = 0;
  for (const auto& line : log) {
    frames += line == "frame 640x360";
    audio += line == "audio 960";
  }
  EXPECT_GE(frames, 20);
  EXPECT_EQ(audio, 1);
}

}  // namespace
}  // namespace netplay
