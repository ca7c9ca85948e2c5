#include "netplay/stream/client.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "netplay/stream/audio_encoder.h"
#include "netplay/stream/link_silence.h"
#include "netplay/stream/player_name.h"
#include "netplay/stream/sound_unpacker.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "platform/tcp_stats.h"

namespace netplay {
namespace {

constexpr int64_t kInputRepeatNs = 100000000;
// The watch repeats the input and looks at the link this often.
constexpr auto kWatchPeriod = std::chrono::milliseconds(100);
// How often a handshake that can be cancelled looks at its flag.
constexpr int kCancelSliceMs = 50;

bool Cancelled(const std::atomic<bool>* cancel) { return cancel && *cancel; }

bool PcmSoundOnly() {
  const char* value = std::getenv("QUINTORA_SOUND");
  return value && std::strcmp(value, "pcm") == 0;
}

class ClientImpl final : public Client {
 public:
  ClientImpl(platform::Socket socket, ClientCallbacks callbacks)
      : socket_(std::move(socket)), callbacks_(std::move(callbacks)) {}

  ~ClientImpl() override {
    stop_ = true;
    {
      std::lock_guard<std::mutex> hold(watch_lock_);
      watch_stop_ = true;
    }
    watch_changed_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    socket_.Shutdown();
    if (receiver_.joinable()) receiver_.join();
    socket_.Close();
    callbacks_ = {};
  }

  // The handshake; empty on success, else the text for the user.
  std::string Join(const std::string& name, int wanted_seat, const std::atomic<bool>* cancel) {
    const std::vector<uint8_t> hello = EncodeHello(
        {kStreamProtocolVersion, static_cast<uint8_t>(wanted_seat), CleanPlayerName(name)});
    const std::vector<uint8_t> frame = EncodeFrame(kHello, hello.data(), hello.size());
    if (!SendAll(socket_, frame.data(), frame.size())) return "connection lost";
    // The answer's first byte within the time-out, in slices so that a cancel ends the wait.
    const int64_t deadline = platform::MonotonicMillis() + kHandshakeTimeoutMs;
    for (;;) {
      if (Cancelled(cancel)) return "no answer from host";
      const int64_t left = deadline - platform::MonotonicMillis();
      if (left <= 0) return "no answer from host";
      const int ready =
          socket_.WaitReadable(static_cast<int>(left < kCancelSliceMs ? left : kCancelSliceMs));
      if (ready < 0) return "no answer from host";
      if (ready > 0) break;
    }
    Message answer;
    // The whole answer within what is left of the limit, however slowly the host sends it.
    const int64_t rest = deadline - platform::MonotonicMillis();
    if (rest <= 0 ||
        ReadFrame(socket_, &answer, {kMaxPayload, static_cast<int>(rest)}) != ReadStatus::kOk) {
      return "no answer from host";
    }
    if (answer.type == kRefuse) {
      return "host refused: " + std::string(answer.payload.begin(), answer.payload.end());
    }
    if (answer.type != kWelcome || answer.payload.size() != 1 || answer.payload[0] < 1 ||
        answer.payload[0] >= kSeatCount) {
      return "bad answer from host";
    }
    seat_ = answer.payload[0];
    OfferSound();
    receiver_ = std::thread([this] { ReceiveLoop(); });
    watcher_ = std::thread([this] { Watch(); });
    return {};
  }

  int Seat() override { return seat_; }

  void SendInput(const PadState& pad) override { Send(&pad); }

  ClientStats Stats() override {
    ClientStats stats;
    stats.pictures_received = pictures_received_;
    stats.pictures_decoded = pictures_decoded_;
    stats.bytes_received = bytes_received_;
    stats.decode_ns = decode_ns_;
    stats.sound_format = sound_format_;
    stats.sound_bytes_received = sound_bytes_received_;
    const int64_t round_trip = round_trip_us_;
    if (round_trip >= 0) stats.round_trip_us = round_trip;
    return stats;
  }

 private:
  // Without a pad, the last state goes out again if it went out 100 ms ago or longer.
  void Send(const PadState* pad) {
    const int64_t now = platform::MonotonicNanos();
    std::lock_guard<std::mutex> hold(send_lock_);
    const bool due = now - last_sent_at_ >= kInputRepeatNs;
    if (!due && (!pad || *pad == last_sent_)) return;
    if (pad) last_sent_ = *pad;
    last_sent_at_ = now;
    uint8_t payload[kPadStateSize];
    EncodePadState(last_sent_, payload);
    const std::vector<uint8_t> frame = EncodeFrame(kInput, payload, sizeof payload);
    // A broken connection shows up on the receive thread.
    SendAll(socket_, frame.data(), frame.size());
  }

  // Only after the Welcome: a host that refuses closes the connection, and bytes it never read
  // could make its system reset the connection before the refusal reaches us.
  void OfferSound() {
    if (PcmSoundOnly()) return;
    std::string error;
    auto decoder = CreateAudioDecoder(&error);
    if (!decoder) return;
    unpacker_.emplace(std::move(decoder));
    const std::vector<uint8_t> offer = EncodeSoundOffer({SoundFormat::kOpus});
    const std::vector<uint8_t> frame = EncodeFrame(kSoundOffer, offer.data(), offer.size());
    std::lock_guard<std::mutex> hold(send_lock_);
    SendAll(socket_, frame.data(), frame.size());
  }

  void Play(const int16_t* samples, uint32_t frames) {
    if (frames > 0 && callbacks_.on_audio) callbacks_.on_audio(samples, frames);
  }

  void ReceiveLoop() {
    std::unique_ptr<VideoDecoder> decoder;
    const bool can_decode = StartVideoCoding();
    if (can_decode) decoder = CreateDecoder();
    uint32_t stream_width = 0, stream_height = 0;
    Message message;
    Frame frame;
    std::vector<int16_t> pcm;
    // A shut-down socket still hands out what keeps arriving, so a host that streams on
    // would keep the loop (and the destructor's join) going: the flag ends it.
    while (!stop_ && ReadMessage(socket_, &message)) {
      ++messages_;
      bytes_received_ += kFrameHeaderSize + message.payload.size();
      const uint8_t* data = message.payload.data();
      const size_t size = message.payload.size();
      if (message.type == kRosterUpdate) {
        const auto roster = ParseRoster(data, size);
        if (roster && callbacks_.on_roster) callbacks_.on_roster(*roster);
      } else if (message.type == kAudioChunk) {
        sound_bytes_received_ += kFrameHeaderSize + size;
        // The payload buffer comes from operator new, aligned for 16-bit samples.
        Play(reinterpret_cast<const int16_t*>(data),
             static_cast<uint32_t>(size / kAudioFrameBytes));
      } else if (message.type == kSoundChoice && unpacker_) {
        // Only an answer to our offer counts: a host that never got one never sends it.
        if (const auto format = ParseSoundChoice(data, size)) {
          sound_format_ = *format;
          unpacker_->Restart();
        }
      } else if (message.type == kOpusChunk && sound_format_ == SoundFormat::kOpus) {
        sound_bytes_received_ += kFrameHeaderSize + size;
        if (unpacker_->Unpack(data, size, &pcm)) {
          Play(pcm.data(), static_cast<uint32_t>(pcm.size() / kSoundChannels));
        }
      } else if (message.type == kVideoFrame) {
        ++pictures_received_;
        const auto header = ParseVideoHeader(data, size);
        if (!header || !can_decode) continue;
        // A new size comes from a new encoder on the host and starts at a keyframe. A fresh
        // decoder takes it from there: not every system decoder follows a size change.
        if (header->keyframe && stream_width &&
            (header->width != stream_width || header->height != stream_height)) {
          decoder = CreateDecoder();
        }
        if (header->keyframe) {
          stream_width = header->width;
          stream_height = header->height;
        }
        if (!decoder) continue;
        const int64_t start = platform::MonotonicNanos();
        const bool decoded = decoder->Decode(data + kVideoHeaderSize, size - kVideoHeaderSize,
                                             header->width, header->height, &frame);
        decode_ns_ += platform::MonotonicNanos() - start;
        if (decoded) {
          ++pictures_decoded_;
          if (callbacks_.on_frame) callbacks_.on_frame(frame);
        }
      }
    }
    if (!stop_ && callbacks_.on_disconnected) {
      callbacks_.on_disconnected(lost_ ? "connection lost" : "host closed the game");
    }
  }

  // Keeps the input flowing while the owner is busy, and notices a link that went dead: then it
  // shuts the socket down, which ends the receive loop.
  void Watch() {
    LinkSilence silence(platform::MonotonicNanos(), kSilentLinkNs, kSilentLinkWithoutAcksNs);
    std::unique_lock<std::mutex> hold(watch_lock_);
    while (!watch_changed_.wait_for(hold, kWatchPeriod, [this] { return watch_stop_; })) {
      hold.unlock();
      Send(nullptr);
      const auto tcp = platform::ReadTcpStats(socket_);
      round_trip_us_ = tcp ? tcp->round_trip_us : -1;
      if (silence.Dead(platform::MonotonicNanos(), messages_, tcp)) {
        lost_ = true;
        socket_.Shutdown();
        return;
      }
      hold.lock();
    }
  }

  platform::Socket socket_;
  int seat_ = 0;
  ClientCallbacks callbacks_;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::mutex send_lock_;
  PadState last_sent_{};
  int64_t last_sent_at_ = 0;

  std::thread watcher_;
  std::mutex watch_lock_;
  std::condition_variable watch_changed_;
  bool watch_stop_ = false;
  std::atomic<bool> lost_{false};  // set by the watch before it shuts the socket down

  std::atomic<uint64_t> messages_{0};
  std::atomic<uint64_t> pictures_received_{0};
  std::atomic<uint64_t> pictures_decoded_{0};
  std::atomic<uint64_t> bytes_received_{0};
  std::atomic<int64_t> decode_ns_{0};
  std::atomic<int64_t> round_trip_us_{-1};
  std::optional<SoundUnpacker> unpacker_;  // receive thread, once the handshake is over
  std::atomic<SoundFormat> sound_format_{SoundFormat::kPcm};
  std::atomic<uint64_t> sound_bytes_received_{0};
};

}  // namespace

std::unique_ptr<Client> Client::Connect(const std::string& address, uint16_t port,
                                        const std::string& name, int wanted_seat,
                                        ClientCallbacks callbacks, std::string* error,
                                        ConnectFailure* failure, const std::atomic<bool>* cancel) {
  ConnectFailure ignored;
  if (!failure) failure = &ignored;
  *failure = ConnectFailure::kHandshake;
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return nullptr;
  }
  bool resolved = true;
  const auto addresses = platform::Resolve(address, port, platform::SocketType::kStream,
                                           platform::AddressFamily::kAny, &resolved);
  if (!resolved || addresses.empty()) {
    *error = "could not find " + address;
    *failure = ConnectFailure::kNotFound;
    return nullptr;
  }
  platform::Socket socket;
  for (const auto& candidate : addresses) {
    socket = platform::Socket::Create(candidate.family(), platform::SocketType::kStream);
    if (socket.valid() && socket.ConnectWithin(candidate, kConnectLimitMs, cancel)) break;
    socket.Close();
    if (Cancelled(cancel)) break;
  }
  if (!socket.valid()) {
    // A refused or silent port is most often one the host's router does not forward.
    *error = "could not connect to " + address + " (the host may need to forward TCP port " +
             std::to_string(port) + " on their router)";
    *failure = ConnectFailure::kUnreachable;
    return nullptr;
  }
  socket.SetNoDelay(true);
  socket.SetKeepAlive(true);
  auto client = std::make_unique<ClientImpl>(std::move(socket), std::move(callbacks));
  const std::string refused = client->Join(name, wanted_seat, cancel);
  if (!refused.empty()) {
    *error = refused;
    return nullptr;
  }
  *failure = ConnectFailure::kNone;
  return client;
}

}  // namespace netplay
