// netcheck stream-join: joins a stream host, holds A now and then, and prints what arrived
// (figures of stream_tally.h). By default it speaks the protocol itself, so it also counts
// bytes and keyframes; with --client it joins through the program's own stream client, whose
// report of a lost connection it prints ("gone TIME REASON"). With --opus it offers compressed
// sound after its Welcome, as the program's client does, and decodes it.
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <thread>

#include "netplay/stream/client.h"
#include "netplay/stream/sound_messages.h"
#include "netplay/stream/sound_unpacker.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "tools/netcheck/command.h"
#include "tools/netcheck/lobby_console.h"
#include "tools/netcheck/probe/stream_tally.h"

namespace {

// Two kinds of joiner feed one StreamTally: WireJoiner reads messages from its own socket on its
// own thread, while the program's client hands over pictures and sound through callbacks. Run's
// loop then plays the person at the pad, pressing until the tally hears the tone, letting go until
// it hears silence, and sending the pad on each pass. It ends when the time is up, a stop is
// requested or the tally says the stream is gone. Join must succeed before Start, because the
// receive thread uses the socket and unpacker that Join sets up.
constexpr int kConnectMs = 5000;
constexpr int64_t kInputRepeatNs = 100000000;
constexpr int64_t kToneWaitNs = 20000000000LL;  // a press not heard by then counts as lost

// A joiner that speaks the stream protocol directly and counts every message it reads.
class WireJoiner {
 public:
  // The flag goes first, so that the read ended by the shutdown is not reported as the host
  // leaving. The shutdown has to come before the join, which would otherwise wait for a thread
  // blocked in ReadMessage. There is no thread to join if Start was not called.
  ~WireJoiner() {
    stop_ = true;
    socket_.Shutdown();
    if (receiver_.joinable()) receiver_.join();
  }

  // The handshake; empty on success with *given set to the seat, else the failure.
  std::string Join(const std::string& address, uint16_t port, int seat, bool opus, int* given) {
    bool resolved = false;
    const auto addresses = platform::Resolve(address, port, platform::SocketType::kStream,
                                             platform::AddressFamily::kAny, &resolved);
    if (addresses.empty()) return "could not find " + address;
    socket_ = platform::Socket::Create(addresses[0].family(), platform::SocketType::kStream);
    // Only the first address found is tried.
    if (!socket_.ConnectWithin(addresses[0], kConnectMs)) return "could not connect to " + address;
    socket_.SetNoDelay(true);
    socket_.SetKeepAlive(true);
    const auto hello = netplay::EncodeHello(
        {netplay::kStreamProtocolVersion, static_cast<uint8_t>(seat), "probe"});
    const auto frame = netplay::EncodeFrame(netplay::kHello, hello.data(), hello.size());
    if (!netplay::SendAll(socket_, frame.data(), frame.size())) return "connection lost";
    // Limits the wait for the Welcome, so a host that accepts but stays silent gives "no answer
    // from host".
    socket_.SetReceiveTimeout(netplay::kHandshakeTimeoutMs);
    netplay::Message answer;
    if (!netplay::ReadMessage(socket_, &answer)) return "no answer from host";
    if (answer.type != netplay::kWelcome || answer.payload.size() != 1) {
      return "bad answer from host";
    }
    // The handshake limit must not stay in force: Receive takes a failed read as the end of the
    // stream, so a quiet spell would look like a lost host.
    socket_.SetReceiveTimeout(0);
    *given = answer.payload[0];
    std::string error;
    // If no decoder can be made, the join still succeeds: no offer is sent, and unpacker_ stays
    // empty.
    auto sound_decoder = opus ? netplay::CreateAudioDecoder(&error) : nullptr;
    if (sound_decoder) {
      unpacker_.emplace(std::move(sound_decoder));
      const auto offer = netplay::EncodeSoundOffer({netplay::SoundFormat::kOpus});
      const auto offer_frame =
          netplay::EncodeFrame(netplay::kSoundOffer, offer.data(), offer.size());
      netplay::SendAll(socket_, offer_frame.data(), offer_frame.size());
    }
    return {};
  }

  // Call once, after Join has succeeded. The tally must outlive this object, whose destructor
  // joins the thread.
  void Start(netcheck::StreamTally* tally) {
    receiver_ = std::thread([this, tally] { Receive(tally); });
  }

  void SendPad(const netplay::PadState& pad) {
    const int64_t now = platform::MonotonicNanos();
    // A changed pad goes out at once, an unchanged one only after 100 ms. With calls 8 ms apart, a
    // press sent at 1000 ms is repeated at 1104 ms, the first call at least 100 ms later.
    if (pad == last_ && now - last_at_ < kInputRepeatNs) return;
    last_ = pad;
    last_at_ = now;
    uint8_t payload[netplay::kPadStateSize];
    netplay::EncodePadState(pad, payload);
    const auto frame = netplay::EncodeFrame(netplay::kInput, payload, sizeof payload);
    netplay::SendAll(socket_, frame.data(), frame.size());
  }

 private:
  void Receive(netcheck::StreamTally* tally) {
    std::unique_ptr<netplay::VideoDecoder> decoder;
    // Without a decoder the loop still counts messages, bytes and keyframes, but reports no
    // pictures.
    if (netplay::StartVideoCoding()) decoder = netplay::CreateDecoder();
    netplay::Message m;
    netplay::Frame picture;
    std::vector<int16_t> pcm;
    while (!stop_ && netplay::ReadMessage(socket_, &m)) {
      const auto header = m.type == netplay::kVideoFrame
                              ? netplay::ParseVideoHeader(m.payload.data(), m.payload.size())
                              : std::nullopt;
      // Each message counts here, whatever its type, with its frame header added to the payload
      // size. A video message whose header does not parse adds bytes but is not passed on as
      // video.
      tally->Message(netplay::kFrameHeaderSize + m.payload.size(), header.has_value(),
                     header && header->keyframe);
      if (header && decoder &&
          decoder->Decode(m.payload.data() + netplay::kVideoHeaderSize,
                          m.payload.size() - netplay::kVideoHeaderSize, header->width,
                          header->height, &picture)) {
        tally->Picture(picture, platform::MonotonicNanos());
      } else if (m.type == netplay::kAudioChunk && m.payload.size() >= 4) {
        // A sound frame is two 16-bit samples, 4 bytes: a payload of 6400 bytes holds 1600 frames.
        // The division drops an incomplete frame at the end.
        tally->Sound(reinterpret_cast<const int16_t*>(m.payload.data()),
                     static_cast<uint32_t>(m.payload.size() / 4), platform::MonotonicNanos());
      } else if (m.type == netplay::kOpusChunk && unpacker_ &&
                 unpacker_->Unpack(m.payload.data(), m.payload.size(), &pcm) && !pcm.empty()) {
        // pcm holds left and right samples in turn, so 1920 values are 960 frames.
        tally->Sound(pcm.data(), static_cast<uint32_t>(pcm.size() / 2), platform::MonotonicNanos());
      }
    }
    // The loop also ends when the destructor sets stop_; only a read that failed by itself counts
    // as the host going away.
    if (!stop_) tally->Gone("host closed the game", platform::MonotonicNanos());
  }

  // Once Start has run, the receive thread reads from it while SendPad's caller writes to it.
  platform::Socket socket_;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  netplay::PadState last_{};
  int64_t last_at_ = 0;
  std::optional<netplay::SoundUnpacker> unpacker_;  // set before the receive thread starts
};

int Run(const std::vector<std::string>& args) {
  if (args.empty()) return netcheck::UsageError("stream-join");
  int port = 27360, seat = 0, seconds = 20, warmup = 2;
  bool press = false, through_client = false, opus = false;
  std::string value;
  for (size_t i = 1; i < args.size(); ++i) {
    // Starts with a value, so the plain flags pass the check below; a bad number or an unknown
    // option empties it.
    std::optional<int> number = 0;
    if (args[i] == "--press") {
      press = true;
    } else if (args[i] == "--client") {
      through_client = true;
    } else if (args[i] == "--opus") {
      opus = true;
    } else if (netcheck::OptionValue(args, &i, "--port", &value)) {
      number = netcheck::ParseNumber(value, 1, 65535);
      if (number) port = *number;
    } else if (netcheck::OptionValue(args, &i, "--seat", &value)) {
      number = netcheck::ParseNumber(value, 0, 3);
      if (number) seat = *number;
    } else if (netcheck::OptionValue(args, &i, "--seconds", &value)) {
      number = netcheck::ParseNumber(value, 1, 86400);
      if (number) seconds = *number;
    } else if (netcheck::OptionValue(args, &i, "--warmup", &value)) {
      number = netcheck::ParseNumber(value, 0, 3600);
      if (number) warmup = *number;
    } else {
      number.reset();
    }
    if (!number) return netcheck::UsageError("stream-join");
  }
  netcheck::CatchStopSignals();
  // Taken before joining, so the handshake uses up part of --seconds and --warmup: a join of 3 s
  // leaves 17 of the default 20.
  const int64_t start = platform::MonotonicNanos();
  const int64_t warmup_ns = warmup * 1000000000LL;
  // Declared before both joiners, so it is destroyed after them; the receive thread and the
  // callbacks hold plain pointers to it.
  std::unique_ptr<netcheck::StreamTally> tally;
  WireJoiner wire;
  std::unique_ptr<netplay::Client> client;
  std::string error;
  if (through_client) {
    // The tone answers the seat asked for: ask for a free one.
    tally = std::make_unique<netcheck::StreamTally>(start, warmup_ns, seat);
    netplay::ClientCallbacks callbacks;
    callbacks.on_frame = [t = tally.get()](const netplay::Frame& f) {
      t->Picture(f, platform::MonotonicNanos());
    };
    callbacks.on_audio = [t = tally.get()](const int16_t* s, uint32_t n) {
      t->Sound(s, n, platform::MonotonicNanos());
    };
    callbacks.on_disconnected = [t = tally.get()](const std::string& reason) {
      t->Gone(reason, platform::MonotonicNanos());
    };
    client = netplay::Client::Connect(args[0], static_cast<uint16_t>(port), "probe", seat,
                                      std::move(callbacks), &error);
  } else {
    int given = 0;
    error = wire.Join(args[0], static_cast<uint16_t>(port), seat, opus, &given);
    if (error.empty()) {
      // Uses the seat the host gave, which may differ from the one asked for.
      tally = std::make_unique<netcheck::StreamTally>(start, warmup_ns, given);
      wire.Start(tally.get());
    }
  }
  // Must return here: after a failed wire join there is no tally for the loop to use.
  if (!error.empty()) {
    netcheck::Say("failed " + error);
    return netcheck::kFailed;
  }
  netcheck::Say("joined");
  std::mt19937 random(static_cast<uint32_t>(start));
  // Goes from kIdle to kHolding to kLetGo and back, so a new press waits until the last tone has
  // ended.
  enum { kIdle, kHolding, kLetGo } state = kIdle;
  int64_t next_press = start + 1000000000LL, pressed_at = 0;
  netplay::PadState pad;
  const int64_t end = start + seconds * 1000000000LL;
  while (!netcheck::StopRequested() && !tally->IsGone() && platform::MonotonicNanos() < end) {
    const int64_t now = platform::MonotonicNanos();
    if (press && state == kIdle && now >= next_press) {
      pad.buttons = netplay::kPadA;
      // Noted before the pad is sent further down, so the tally knows of the press before the host
      // can answer it.
      tally->Press(now);
      pressed_at = now;
      state = kHolding;
    } else if (state == kHolding && (tally->ToneHeard() || now - pressed_at > kToneWaitNs)) {
      pad.buttons = 0;
      tally->Release();
      state = kLetGo;
    } else if (state == kLetGo && !tally->ToneOn()) {
      // Silence heard: the next tone can only come from the next press.
      next_press = now + 200000000 + static_cast<int64_t>(random() % 300) * 1000000;
      state = kIdle;
    }
    if (client) {
      client->SendInput(pad);
    } else {
      wire.SendPad(pad);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
  }
  const int64_t stopped = platform::MonotonicNanos();
  // Bytes and keyframes are counted only by WireJoiner, hence the flag is false with --client.
  for (const std::string& line : tally->Figures(stopped, !through_client)) netcheck::Say(line);
  // A host that left during the run also ends in kOk; only a failed join gives kFailed.
  return netcheck::kOk;
}

netcheck::Register reg({"stream-join",
                        "ADDRESS [--port P] [--seat K] [--seconds S] [--warmup S] [--press] "
                        "[--client] [--opus]  (probe joiner; figures of what arrives)",
                        Run});

}  // namespace
