#include "netplay/stream/host.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>

#include "netplay/stream/encoder_input.h"
#include "netplay/stream/link_rate.h"
#include "netplay/stream/picture_stream.h"
#include "netplay/stream/player_name.h"
#include "netplay/stream/send_queue.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/stream/video_size_limit.h"
#include "netplay/stream/wire_watch.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/game_listener.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace netplay {
namespace {

constexpr int64_t kVideoIntervalNs = 33333000;     // about 30 pictures a second
constexpr int64_t kVideoMostBehindNs = 100000000;  // the schedule never lags more than this
// Connections that have not sent their first message; past this the oldest of them is closed,
// so that a flood of idle or trickling connections cannot hold threads and memory.
constexpr size_t kStrangerLimit = 16;
// How often the accept thread, idle, closes connections that have ended.
constexpr int kPruneEveryMs = 1000;
// The OS holds little of a client's stream, so that old pictures wait in our queue, where they
// can still be dropped, and sound does not queue behind them in the kernel.
constexpr int kUnsentLimitBytes = 16384;
// A blocked send looks at the connection this often: one that leaves what was sent
// unacknowledged for kDeadLinkNs is dead and its seat is freed (keep-alive alone would wait for
// hours while our data sits unacknowledged); one that is alive but reads nothing keeps its seat
// and resumes at a keyframe. Sends go in pieces that a slow link takes well within the time.
constexpr int kSendLookMs = 1000;
constexpr size_t kSendPiece = 16384;
constexpr std::chrono::milliseconds kInFlightPoll{2};

struct Peer {
  explicit Peer(platform::Socket s) : socket(std::move(s)) {}

  platform::Socket socket;
  int32_t seat = 0;
  std::thread receiver;
  std::thread sender;
  std::mutex lock;
  std::condition_variable wake;
  SendQueue queue;
  bool stop = false;
  std::atomic<bool> answered{false};  // its first message was read: no longer a stranger
  std::atomic<bool> cut{false};       // closed as the oldest stranger past the cap
  std::atomic<bool> active{false};
  std::atomic<bool> finished{false};
  // The picture stream this client watches, and the picture bit rate its link takes.
  std::atomic<int> stream{0};
  std::atomic<uint32_t> video_bit_rate{kStreamBitRate};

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

// Sends all bytes, going on after a send time-out while the client is alive but not reading.
bool SendWhole(platform::Socket& socket, const uint8_t* data, size_t size, WireWatch* watch) {
  using Status = platform::Socket::SendStatus;
  size_t done = 0;
  while (done < size) {
    size_t sent = 0;
    const Status status = socket.SendSome(data + done, std::min(size - done, kSendPiece), &sent);
    done += sent;
    if (status == Status::kFailed) return false;
    const int64_t now = platform::MonotonicNanos();
    watch->Look(now, socket.UnacknowledgedBytes(), sent != 0);
    if (watch->Dead(now)) return false;
  }
  return true;
}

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
    listener_ = OpenGameListener(port, error);
    return listener_.valid();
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
    pending_size_ =
        encoder_input_.Prepare(pixels, width, height, stride, video_limit_.Get(), &pending_nv12_);
    if (pending_size_.width == 0) return;
    pending_ = true;
    // Woken with the lock still held, the encoder thread would only wait again for it.
    hold.unlock();
    encoder_wake_.notify_one();
  }

  void SubmitAudio(const int16_t* samples, uint32_t frame_count) override {
    if (frame_count == 0 || ClientCount() == 0) return;
    Broadcast(std::make_shared<const std::vector<uint8_t>>(
                  EncodeFrame(kAudioChunk, samples, size_t{frame_count} * kAudioFrameBytes)),
              OutgoingKind::kSound, false);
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
      const int ready = listener_.WaitReadable(kPruneEveryMs);
      if (stop_) break;
      PruneFinished();
      if (ready == 0) continue;
      platform::Socket socket = listener_.Accept();
      if (stop_) break;
      if (!socket.valid()) {
        // Out of handles or a connection reset before it was taken: do not spin.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      CloseOldestStranger();
      socket.SetNoDelay(true);
      socket.SetKeepAlive(true);
      auto peer = std::make_shared<Peer>(std::move(socket));
      std::lock_guard<std::mutex> hold(peers_lock_);
      peers_.push_back(peer);
      peer->receiver = std::thread([this, peer] { Serve(*peer); });
    }
  }

  void CloseOldestStranger() {
    std::shared_ptr<Peer> oldest;
    size_t strangers = 0;
    {
      std::lock_guard<std::mutex> hold(peers_lock_);
      for (const auto& peer : peers_) {
        if (peer->answered || peer->finished || peer->cut) continue;
        if (!oldest) oldest = peer;
        ++strangers;
      }
    }
    if (strangers < kStrangerLimit) return;
    // Its receive thread sees the connection end and finishes; the next prune closes it.
    // Marked, so that the next connection of a burst closes the next oldest, not this one again.
    oldest->cut = true;
    oldest->socket.Shutdown();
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
    const bool read = ReadFrame(peer.socket, &message,
                                {kFirstFramePayloadLimit, kHandshakeTimeoutMs}) == ReadStatus::kOk;
    peer.answered = true;
    if (!read) return;
    if (message.type != kHello) {
      AnswerLauncher(peer, message.type);
      return;
    }
    const auto hello = ParseHello(message.payload.data(), message.payload.size());
    if (!hello) return;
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
    peer.socket.LimitUnsentBytes(kUnsentLimitBytes);
    peer.socket.SetSendTimeout(kSendLookMs);
    peer.sender = std::thread([this, &peer] { SendLoop(peer); });
    peer.active = true;
    streams_[0].WantKeyframe(true);
    BroadcastRoster();
    while (ReadMessage(peer.socket, &message)) {
      if (message.type == kKeyframeRequest) {
        // Asked for by the stream's only watcher, a keyframe costs no one else.
        const int stream = peer.stream;
        streams_[stream].WantKeyframe(Watchers(stream) == 1);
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
      SendMessage(peer.socket, kLobbyRefusal, kRefuseInGame.data(), kRefuseInGame.size());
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
    LinkRate link(kStreamBitRate);
    WireWatch watch(platform::MonotonicNanos());
    uint64_t handed = 0, sound = 0;
    int64_t busy = 0;
    int64_t least_round_trip_ns = std::numeric_limits<int64_t>::max();
    // What the OS still holds of what it was handed, split into unsent and unacknowledged.
    auto held = [&](uint64_t* on_the_wire) {
      *on_the_wire = peer.socket.UnacknowledgedBytes().value_or(0);
      return std::min(handed, *on_the_wire + peer.socket.UnsentBytes().value_or(0));
    };
    for (;;) {
      {
        std::unique_lock<std::mutex> hold(peer.lock);
        if (peer.queue.empty()) {
          peer.wake.wait(hold, [&] { return peer.stop || !peer.queue.empty(); });
          watch.Idle(platform::MonotonicNanos());
        }
        if (peer.stop) return;
      }
      // While the network holds more than it needs, the rest waits in our queue, where sound
      // goes first and old pictures are dropped.
      const uint64_t allowance = link.InFlightAllowance(least_round_trip_ns);
      const int64_t wait_start = platform::MonotonicNanos();
      uint64_t on_the_wire = 0;
      while (allowance != 0 && held(&on_the_wire) > allowance) {
        const int64_t now = platform::MonotonicNanos();
        watch.Look(now, peer.socket.UnacknowledgedBytes(), false);
        if (watch.Dead(now)) {
          peer.socket.Shutdown();
          return;
        }
        std::unique_lock<std::mutex> hold(peer.lock);
        if (peer.wake.wait_for(hold, kInFlightPoll, [&] { return peer.stop; })) return;
      }
      Outgoing next;
      OutgoingKind kind = OutgoingKind::kOther;
      bool wish;
      {
        std::lock_guard<std::mutex> hold(peer.lock);
        next = peer.queue.Pop(platform::MonotonicNanos(), &kind);
        wish = peer.queue.TakeKeyframeWish();
      }
      if (wish) streams_[peer.stream].WantKeyframe(false);
      if (next && !SendWhole(peer.socket, next->data(), next->size(), &watch)) {
        peer.socket.Shutdown();
        return;
      }
      const int64_t now = platform::MonotonicNanos();
      busy += now - wait_start;
      if (next) {
        handed += next->size();
        if (kind == OutgoingKind::kSound) sound += next->size();
      }
      if (const auto round_trip = peer.socket.RoundTripMicros(); round_trip && *round_trip > 0) {
        least_round_trip_ns = std::min(least_round_trip_ns, *round_trip * 1000);
      }
      link.Sample(now, handed - held(&on_the_wire), sound, busy);
      peer.video_bit_rate = link.VideoBitRate();
    }
  }

  void BroadcastRoster() {
    // One broadcast at a time, so an older roster never overtakes a newer one in a queue.
    std::lock_guard<std::mutex> in_order(roster_order_lock_);
    const std::vector<uint8_t> payload = EncodeRoster(GetRoster());
    Broadcast(std::make_shared<const std::vector<uint8_t>>(
                  EncodeFrame(kRosterUpdate, payload.data(), payload.size())),
              OutgoingKind::kOther, false);
  }

  // Pictures go to the clients of one stream only; stream -1 means every client.
  void Broadcast(const Outgoing& message, OutgoingKind kind, bool keyframe, int stream = -1) {
    const int64_t now = platform::MonotonicNanos();
    std::lock_guard<std::mutex> hold(peers_lock_);
    for (auto& peer : peers_) {
      if (!peer->active || peer->finished) continue;
      if (stream >= 0 && peer->stream != stream) continue;
      std::lock_guard<std::mutex> hold_peer(peer->lock);
      if (peer->queue.Push(message, kind, keyframe, now)) peer->wake.notify_one();
      if (peer->queue.TakeKeyframeWish()) streams_[peer->stream].WantKeyframe(false);
    }
  }

  int Watchers(int stream) {
    std::lock_guard<std::mutex> hold(peers_lock_);
    return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [&](const auto& p) {
      return p->active && !p->finished && p->stream == stream;
    }));
  }

  // Moves clients between the picture streams as their links allow; returns each stream's
  // bit rate and whether anyone watches it.
  std::array<uint32_t, kPictureStreamCount> PlanStreams(
      std::array<bool, kPictureStreamCount>* watched) {
    std::lock_guard<std::mutex> hold(peers_lock_);
    std::vector<Peer*> seated;
    std::vector<uint32_t> rates;
    std::vector<int> streams;
    for (auto& peer : peers_) {
      if (!peer->active || peer->finished) continue;
      seated.push_back(peer.get());
      rates.push_back(peer->video_bit_rate);
      streams.push_back(peer->stream);
    }
    const auto stream_rates = PlanPictureStreams(rates, &streams);
    watched->fill(false);
    for (size_t i = 0; i < seated.size(); ++i) {
      (*watched)[streams[i]] = true;
      if (seated[i]->stream == streams[i]) continue;
      // The new stream's pictures depend on pictures this client never got.
      seated[i]->stream = streams[i];
      std::lock_guard<std::mutex> hold_peer(seated[i]->lock);
      seated[i]->queue.WaitForKeyframe();
      streams_[streams[i]].WantKeyframe(streams[i] != 0);
    }
    return stream_rates;
  }

  void EncoderLoop() {
    const bool can_encode = StartVideoCoding();
    std::vector<uint8_t> nv12, bytes;
    for (;;) {
      uint32_t width, height;
      {
        std::unique_lock<std::mutex> hold(encoder_lock_);
        encoder_wake_.wait(hold, [&] { return stop_ || pending_; });
        if (stop_) return;
        nv12.swap(pending_nv12_);
        width = pending_size_.width;
        height = pending_size_.height;
        pending_ = false;
      }
      if (!can_encode) continue;
      std::array<bool, kPictureStreamCount> watched;
      const auto rates = PlanStreams(&watched);
      for (int s = 0; s < kPictureStreamCount; ++s) {
        if (!watched[s]) {
          streams_[s].Reset();
          continue;
        }
        bool keyframe = false;
        if (!streams_[s].Encode(nv12.data(), width, height, rates[s], platform::MonotonicNanos(),
                                &bytes, &keyframe)) {
          continue;
        }
        const std::vector<uint8_t> payload =
            EncodeVideoFrame({width, height, keyframe}, bytes.data(), bytes.size());
        Broadcast(std::make_shared<const std::vector<uint8_t>>(
                      EncodeFrame(kVideoFrame, payload.data(), payload.size())),
                  OutgoingKind::kPicture, keyframe, s);
      }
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
  EncoderInput encoder_input_;  // used under the encoder lock
  PictureSize pending_size_;
  std::vector<uint8_t> pending_nv12_;
  bool pending_ = false;
  std::array<PictureStream, kPictureStreamCount> streams_;
  VideoSizeLimit video_limit_;  // lowered by a rate setter when the link carries less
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
