#include "netplay/stream/host.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "netplay/stream/player_name.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace netplay {
namespace {

constexpr uint64_t kQueueLimit = 2097152;          // bytes waiting for one client
constexpr int64_t kVideoIntervalNs = 33333000;     // about 30 pictures a second
constexpr int64_t kVideoMostBehindNs = 100000000;  // the schedule never lags more than this
constexpr int kListenBacklog = 4;

// A whole frame, header included, shared by every queue it is broadcast to.
using Outgoing = std::shared_ptr<const std::vector<uint8_t>>;

struct Peer {
  explicit Peer(platform::Socket s) : socket(std::move(s)) {}

  platform::Socket socket;
  int32_t seat = 0;
  std::thread receiver;
  std::thread sender;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<Outgoing> queue;
  uint64_t queued_bytes = 0;
  bool stop = false;
  bool waiting_for_keyframe = true;
  std::atomic<bool> active{false};
  std::atomic<bool> finished{false};

  void Stop() {
    std::lock_guard<std::mutex> hold(lock);
    stop = true;
    wake.notify_all();
  }

  // Ends both threads and the connection; called once no one else will touch the peer.
  void Close() {
    socket.Shutdown();
    Stop();
    if (receiver.joinable()) receiver.join();
    if (sender.joinable()) sender.join();
    socket.Close();
  }
};

bool SendMessage(platform::Socket& socket, uint8_t type, const void* payload, size_t size) {
  const std::vector<uint8_t> frame = EncodeFrame(type, payload, size);
  return SendAll(socket, frame.data(), frame.size());
}

class HostImpl final : public Host {
 public:
  explicit HostImpl(const std::string& name) : host_name_(CleanPlayerName(name)) {
    present_[0] = true;
    name_[0] = host_name_;
  }

  ~HostImpl() override {
    stop_ = true;
    listener_.Shutdown();
    if (accept_thread_.joinable()) accept_thread_.join();
    {
      std::lock_guard<std::mutex> hold(encoder_lock_);
      encoder_wake_.notify_all();
    }
    if (encoder_thread_.joinable()) encoder_thread_.join();
    std::vector<std::shared_ptr<Peer>> peers;
    {
      std::lock_guard<std::mutex> hold(peers_lock_);
      peers.swap(peers_);
    }
    for (auto& peer : peers) peer->Close();
    listener_.Close();
  }

  bool Listen(uint16_t port, std::string* error) {
    listener_ =
        platform::Socket::Create(platform::AddressFamily::kIPv6, platform::SocketType::kStream);
    bool dual = listener_.valid();
    if (dual) {
      listener_.SetV6Only(false);
    } else {
      // A machine without IPv6 still serves IPv4 players.
      listener_ =
          platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    }
    if (!listener_.valid()) {
      *error = "socket() failed";
      return false;
    }
    // Lets a restarted game take its port back while old connections linger in TIME_WAIT.
    listener_.SetReuseAddress(true);
    const auto any = platform::SocketAddress::FromIp(dual ? "::" : "0.0.0.0", port);
    if (!any || !listener_.Bind(*any) || !listener_.Listen(kListenBacklog)) {
      listener_.Close();
      *error = "could not listen on port " + std::to_string(port) +
               " (is another game or lobby using it?)";
      return false;
    }
    return true;
  }

  void StartThreads() {
    accept_thread_ = std::thread([this] { AcceptLoop(); });
    encoder_thread_ = std::thread([this] { EncoderLoop(); });
  }

  bool GetInput(int seat, PadState* pad) override {
    if (seat < 1 || seat >= kSeatCount) return false;
    std::lock_guard<std::mutex> hold(state_lock_);
    if (!present_[seat]) return false;
    *pad = pads_[seat];
    return true;
  }

  void SubmitVideo(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride) override {
    if (ClientCount() == 0) return;
    const int64_t now = platform::MonotonicNanos();
    if (now < next_video_due_) return;
    next_video_due_ = std::max(next_video_due_ + kVideoIntervalNs, now - kVideoMostBehindNs);
    std::unique_lock<std::mutex> hold(encoder_lock_, std::try_to_lock);
    if (!hold.owns_lock() || pending_) return;
    width &= ~1u;
    height &= ~1u;
    const size_t row = static_cast<size_t>(width) * 4;
    pending_pixels_.resize(row * height);
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(pending_pixels_.data() + y * row, pixels + y * stride, row);
    }
    pending_width_ = width;
    pending_height_ = height;
    pending_ = true;
    encoder_wake_.notify_one();
  }

  void SubmitAudio(const int16_t* samples, uint32_t frame_count) override {
    if (frame_count == 0 || ClientCount() == 0) return;
    Broadcast(std::make_shared<const std::vector<uint8_t>>(
                  EncodeFrame(kAudioChunk, samples, size_t{frame_count} * kAudioFrameBytes)),
              kAudioChunk, false, false);
  }

  Roster GetRoster() override {
    std::lock_guard<std::mutex> hold(state_lock_);
    Roster roster;
    roster.present = present_;
    roster.name = name_;
    return roster;
  }

  int32_t ClientCount() override { return seated_count_.load(); }

  void SetInfoHandler(InfoHandler handler) override {
    std::lock_guard<std::mutex> hold(state_lock_);
    info_handler_ = std::move(handler);
  }

 private:
  void AcceptLoop() {
    while (!stop_) {
      platform::Socket socket = listener_.Accept();
      if (stop_) break;
      if (!socket.valid()) {
        // Out of handles or a connection reset before it was taken: do not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      PruneFinished();
      socket.SetNoDelay(true);
      socket.SetKeepAlive(true);
      auto peer = std::make_shared<Peer>(std::move(socket));
      std::lock_guard<std::mutex> hold(peers_lock_);
      peers_.push_back(peer);
      peer->receiver = std::thread([this, peer] { Serve(*peer); });
    }
  }

  void PruneFinished() {
    std::vector<std::shared_ptr<Peer>> done;
    {
      std::lock_guard<std::mutex> hold(peers_lock_);
      auto split = std::stable_partition(peers_.begin(), peers_.end(),
                                         [](const auto& p) { return !p->finished; });
      done.assign(split, peers_.end());
      peers_.erase(split, peers_.end());
    }
    for (auto& peer : done) peer->Close();
  }

  // The receive thread of one connection. Once it is over the connection is shut down, so
  // the other end sees it end at once; the handle stays until the peer is pruned.
  void Serve(Peer& peer) {
    ServeConnection(peer);
    peer.socket.Shutdown();
    peer.finished = true;
  }

  // The handshake, then the seated client's messages.
  void ServeConnection(Peer& peer) {
    Message message;
    peer.socket.SetReceiveTimeout(kHandshakeTimeoutMs);
    if (!ReadMessage(peer.socket, &message)) return;
    if (message.type != kHello) {
      AnswerLauncher(peer, message.type);
      return;
    }
    const auto hello = ParseHello(message.payload.data(), message.payload.size());
    if (!hello) return;
    peer.socket.SetReceiveTimeout(0);
    const std::string reason = TakeSeat(peer, *hello);
    if (!reason.empty()) {
      SendMessage(peer.socket, kRefuse, reason.data(), reason.size());
      return;
    }
    const uint8_t seat = static_cast<uint8_t>(peer.seat);
    // Counted before the welcome, so that a client that has its seat is always counted.
    ++seated_count_;
    if (!SendMessage(peer.socket, kWelcome, &seat, 1)) {
      --seated_count_;
      RemoveSeated(peer);
      return;
    }
    peer.sender = std::thread([this, &peer] { SendLoop(peer); });
    peer.active = true;
    need_keyframe_ = true;
    BroadcastRoster();
    while (ReadMessage(peer.socket, &message)) {
      if (message.type == kKeyframeRequest) {
        need_keyframe_ = true;
      } else if (message.type == kInput && message.payload.size() == kPadStateSize) {
        const PadState pad = DecodePadState(message.payload.data());
        std::lock_guard<std::mutex> hold(state_lock_);
        pads_[peer.seat] = pad;
      }
    }
    --seated_count_;
    RemoveSeated(peer);
  }

  void AnswerLauncher(Peer& peer, uint8_t type) {
    if (type == kLobbyJoinRequest) {
      SendMessage(peer.socket, kLobbyRefusal, kInGame, sizeof kInGame - 1);
    } else if (type == kLobbyInfoQuery) {
      InfoHandler handler;
      {
        std::lock_guard<std::mutex> hold(state_lock_);
        handler = info_handler_;
      }
      if (handler) {
        const std::vector<uint8_t> info = handler();
        if (!info.empty()) SendMessage(peer.socket, kLobbyInfoReply, info.data(), info.size());
      }
    }
  }

  // Seats the player and returns an empty text, or returns the reason for refusing.
  std::string TakeSeat(Peer& peer, const Hello& hello) {
    if (hello.version != kStreamProtocolVersion) return "version mismatch";
    std::lock_guard<std::mutex> hold(state_lock_);
    int seat = hello.wanted_seat;
    if (seat < 1 || seat >= kSeatCount || present_[seat]) {
      seat = 0;
      for (int s = 1; s < kSeatCount && seat == 0; ++s) {
        if (!present_[s]) seat = s;
      }
    }
    if (seat == 0) return "game is full";
    present_[seat] = true;
    name_[seat] = CleanPlayerName(hello.name);
    pads_[seat] = PadState{};
    peer.seat = seat;
    return {};
  }

  void RemoveSeated(Peer& peer) {
    {
      std::lock_guard<std::mutex> hold(state_lock_);
      present_[peer.seat] = false;
      name_[peer.seat].clear();
      pads_[peer.seat] = PadState{};
    }
    peer.Stop();
    BroadcastRoster();
  }

  void SendLoop(Peer& peer) {
    for (;;) {
      Outgoing next;
      {
        std::unique_lock<std::mutex> hold(peer.lock);
        peer.wake.wait(hold, [&] { return peer.stop || !peer.queue.empty(); });
        if (peer.stop) return;
        next = std::move(peer.queue.front());
        peer.queue.pop_front();
        peer.queued_bytes -= next->size();
      }
      if (!SendAll(peer.socket, next->data(), next->size())) {
        peer.socket.Shutdown();
        return;
      }
    }
  }

  void BroadcastRoster() {
    // One broadcast at a time, so an older roster never overtakes a newer one in a queue.
    std::lock_guard<std::mutex> in_order(roster_order_lock_);
    const std::vector<uint8_t> payload = EncodeRoster(GetRoster());
    Broadcast(std::make_shared<const std::vector<uint8_t>>(
                  EncodeFrame(kRosterUpdate, payload.data(), payload.size())),
              kRosterUpdate, true, false);
  }

  void Broadcast(const Outgoing& message, uint8_t type, bool forced, bool keyframe) {
    const uint64_t size = message->size();
    std::lock_guard<std::mutex> hold(peers_lock_);
    for (auto& peer : peers_) {
      if (!peer->active || peer->finished) continue;
      std::lock_guard<std::mutex> hold_peer(peer->lock);
      if (!forced) {
        const bool overflow = peer->queued_bytes + size > kQueueLimit;
        if (type == kVideoFrame) {
          if (overflow) {
            // This client now skips pictures until a keyframe that fits.
            peer->waiting_for_keyframe = true;
            continue;
          }
          if (!keyframe && peer->waiting_for_keyframe) {
            // Ask for the keyframe once there is room for pictures again: asking while the
            // queue is full would make every picture a keyframe for every client.
            need_keyframe_ = true;
            continue;
          }
          if (keyframe) peer->waiting_for_keyframe = false;
        } else if (overflow) {
          continue;
        }
      }
      peer->queue.push_back(message);
      peer->queued_bytes += size;
      peer->wake.notify_one();
    }
  }

  void EncoderLoop() {
    const bool can_encode = StartVideoCoding();
    std::unique_ptr<VideoEncoder> encoder;
    uint32_t encoder_width = 0, encoder_height = 0;
    std::vector<uint8_t> pixels, bytes;
    for (;;) {
      uint32_t width, height;
      {
        std::unique_lock<std::mutex> hold(encoder_lock_);
        encoder_wake_.wait(hold, [&] { return stop_ || pending_; });
        if (stop_) return;
        pixels.swap(pending_pixels_);
        width = pending_width_;
        height = pending_height_;
        pending_ = false;
      }
      if (!can_encode) continue;
      if (!encoder || width != encoder_width || height != encoder_height) {
        encoder.reset();
        encoder = CreateEncoder(width, height, kStreamFrameRate, kStreamBitRate);
        if (!encoder) continue;
        encoder_width = width;
        encoder_height = height;
      }
      bool keyframe = false;
      const bool force = need_keyframe_.exchange(false);
      if (!encoder->Encode(pixels.data(), size_t{width} * 4, force, &bytes, &keyframe) ||
          bytes.empty()) {
        continue;
      }
      const std::vector<uint8_t> payload =
          EncodeVideoFrame({width, height, keyframe}, bytes.data(), bytes.size());
      Broadcast(std::make_shared<const std::vector<uint8_t>>(
                    EncodeFrame(kVideoFrame, payload.data(), payload.size())),
                kVideoFrame, false, keyframe);
    }
  }

  platform::Socket listener_;
  const std::string host_name_;
  std::atomic<bool> stop_{false};
  std::thread accept_thread_;
  std::thread encoder_thread_;

  std::mutex peers_lock_;
  std::vector<std::shared_ptr<Peer>> peers_;
  std::atomic<int32_t> seated_count_{0};

  std::mutex roster_order_lock_;  // taken before the state lock and the peers lock
  std::mutex state_lock_;
  std::array<bool, kSeatCount> present_{};
  std::array<std::string, kSeatCount> name_{};
  std::array<PadState, kSeatCount> pads_{};
  InfoHandler info_handler_;

  std::mutex encoder_lock_;
  std::condition_variable encoder_wake_;
  uint32_t pending_width_ = 0;
  uint32_t pending_height_ = 0;
  std::vector<uint8_t> pending_pixels_;
  bool pending_ = false;
  std::atomic<bool> need_keyframe_{false};
  int64_t next_video_due_ = 0;  // producer's thread only
};

}  // namespace

std::unique_ptr<Host> Host::Start(uint16_t port, const std::string& name, std::string* error) {
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return nullptr;
  }
  auto host = std::make_unique<HostImpl>(name);
  if (!host->Listen(port, error)) return nullptr;
  host->StartThreads();
  return host;
}

}  // namespace netplay
