#include "netplay/stream/host_seats.h"

#include <algorithm>
#include <condition_variable>
#include <limits>

#include "netplay/stream/link_rate.h"
#include "netplay/stream/player_name.h"
#include "netplay/stream/wire_watch.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/game_listener.h"
#include "platform/clock.h"

namespace netplay {
namespace {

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
// and resumes at a keyframe, and its link rate falls within about a second, before it costs
// the clients that read their shared stream. Sends go in pieces, so a slow link still makes
// progress between looks.
constexpr int kSendLookMs = 250;
constexpr size_t kSendPiece = 16384;
constexpr std::chrono::milliseconds kInFlightPoll{2};

// Sends all bytes, going on after a send time-out while the client is alive but not reading.
// look(bytes of them sent so far, whether this try sent any) runs after every try; false ends
// the send.
template <typename Look>
bool SendWhole(platform::Socket& socket, const uint8_t* data, size_t size, const Look& look) {
  using Status = platform::Socket::SendStatus;
  size_t done = 0;
  while (done < size) {
    size_t sent = 0;
    const Status status = socket.SendSome(data + done, std::min(size - done, kSendPiece), &sent);
    done += sent;
    if (status == Status::kFailed || !look(done, sent != 0)) return false;
  }
  return true;
}

bool SendMessage(platform::Socket& socket, uint8_t type, const void* payload, size_t size) {
  const std::vector<uint8_t> frame = EncodeFrame(type, payload, size);
  return SendAll(socket, frame.data(), frame.size());
}

}  // namespace

struct HostSeats::Peer {
  explicit Peer(platform::Socket s) : socket(std::move(s)) {}

  platform::Socket socket;
  int32_t seat = 0;
  std::thread receiver;
  std::thread sender;
  std::mutex lock;  // the queue, stop and sound
  std::condition_variable wake;
  SendQueue queue;
  bool stop = false;
  // What its sound is sent as; it changes in the queue's order, so no chunk in the new format
  // goes before the answer that names it.
  SoundFormat sound = SoundFormat::kPcm;
  bool offered = false;               // receive thread only: only the first offer is answered
  std::atomic<bool> answered{false};  // its first message was read: no longer a stranger
  std::atomic<bool> cut{false};       // closed as the oldest stranger past the cap
  std::atomic<int64_t> heard_ns{0};   // when its last message arrived, for the dead-line watch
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

HostSeats::HostSeats(const std::string& name, PictureStreams* streams, bool can_send_opus)
    : streams_(*streams), host_name_(CleanPlayerName(name)), can_send_opus_(can_send_opus) {
  present_[0] = true;
  name_[0] = host_name_;
}

HostSeats::~HostSeats() {
  stop_ = true;
  listener_.Shutdown();
  if (accept_thread_.joinable()) accept_thread_.join();
  std::vector<std::shared_ptr<Peer>> peers;
  {
    std::lock_guard<std::mutex> hold(peers_lock_);
    peers.swap(peers_);
  }
  for (auto& peer : peers) peer->Close();
  listener_.Close();
}

bool HostSeats::Listen(uint16_t port, std::string* error) {
  listener_ = OpenGameListener(port, error);
  return listener_.valid();
}

void HostSeats::StartAccepting() {
  accept_thread_ = std::thread([this] { AcceptLoop(); });
}

bool HostSeats::GetInput(int seat, PadState* pad) {
  if (seat < 1 || seat >= kSeatCount) return false;
  std::lock_guard<std::mutex> hold(state_lock_);
  if (!present_[seat]) return false;
  *pad = pads_[seat];
  return true;
}

Roster HostSeats::GetRoster() {
  std::lock_guard<std::mutex> hold(state_lock_);
  Roster roster;
  roster.present = present_;
  roster.name = name_;
  return roster;
}

void HostSeats::SetInfoHandler(Host::InfoHandler handler) {
  std::lock_guard<std::mutex> hold(state_lock_);
  info_handler_ = std::move(handler);
}

void HostSeats::AcceptLoop() {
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

void HostSeats::CloseOldestStranger() {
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

void HostSeats::PruneFinished() {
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
void HostSeats::Serve(Peer& peer) {
  ServeConnection(peer);
  peer.socket.Shutdown();
  peer.finished = true;
}

// The handshake, then the seated client's messages.
void HostSeats::ServeConnection(Peer& peer) {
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
    peer.heard_ns = platform::MonotonicNanos();
    if (message.type == kKeyframeRequest) {
      // Asked for by the stream's only watcher, a keyframe costs no one else.
      const int stream = peer.stream;
      streams_[stream].WantKeyframe(Watchers(stream) == 1);
    } else if (message.type == kInput && message.payload.size() == kPadStateSize) {
      const PadState pad = DecodePadState(message.payload.data());
      std::lock_guard<std::mutex> hold(state_lock_);
      pads_[peer.seat] = pad;
    } else if (message.type == kSoundOffer && !peer.offered) {
      AnswerSoundOffer(peer, message);
    }
  }
  --seated_count_;
  RemoveSeated(peer);
}

// The answer goes through the queue like everything else sent to a seated client; it cannot
// be dropped, and a client gets one, however often it offers.
void HostSeats::AnswerSoundOffer(Peer& peer, const Message& offer) {
  peer.offered = true;
  const SoundFormat format =
      PickSoundFormat(offer.payload.data(), offer.payload.size(), can_send_opus_);
  const uint8_t byte = static_cast<uint8_t>(format);
  const auto answer =
      std::make_shared<const std::vector<uint8_t>>(EncodeFrame(kSoundChoice, &byte, 1));
  if (format == SoundFormat::kOpus) ++opus_listeners_;
  std::lock_guard<std::mutex> hold(peer.lock);
  peer.sound = format;
  if (peer.queue.Push(answer, OutgoingKind::kOther, false, platform::MonotonicNanos())) {
    peer.wake.notify_one();
  }
}

void HostSeats::AnswerLauncher(Peer& peer, uint8_t type) {
  if (type == kLobbyJoinRequest) {
    SendMessage(peer.socket, kLobbyRefusal, kRefuseInGame.data(), kRefuseInGame.size());
  } else if (type == kLobbyInfoQuery) {
    Host::InfoHandler handler;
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
std::string HostSeats::TakeSeat(Peer& peer, const Hello& hello) {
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

void HostSeats::RemoveSeated(Peer& peer) {
  {
    std::lock_guard<std::mutex> hold(state_lock_);
    present_[peer.seat] = false;
    name_[peer.seat].clear();
    pads_[peer.seat] = PadState{};
  }
  bool opus;
  {
    std::lock_guard<std::mutex> hold(peer.lock);
    opus = peer.sound == SoundFormat::kOpus;
  }
  if (opus) --opus_listeners_;
  peer.Stop();
  BroadcastRoster();
}

void HostSeats::SendLoop(Peer& peer) {
  LinkRate link(kStreamBitRate);
  WireWatch watch(platform::MonotonicNanos());
  uint64_t handed = 0, sound = 0;
  int64_t busy = 0;
  int64_t least_round_trip_ns = std::numeric_limits<int64_t>::max();
  // What the OS still holds of the total it was handed, split into unsent and unacknowledged.
  auto held = [&](uint64_t total, uint64_t* on_the_wire) {
    *on_the_wire = peer.socket.UnacknowledgedBytes().value_or(0);
    return std::min(total, *on_the_wire + peer.socket.UnsentBytes().value_or(0));
  };
  // The link is sampled during a send too: where the OS does not tell what it holds, it takes
  // megabytes for a client that reads nothing at once and then blocks, and a rate measured only
  // between messages would stay at what it swallowed, above the clients that do read.
  auto measure = [&](int64_t now, uint64_t more_handed, uint64_t more_sound, int64_t more_busy) {
    const uint64_t total = handed + more_handed;
    uint64_t on_the_wire = 0;
    link.Sample(now, total - held(total, &on_the_wire), sound + more_sound, busy + more_busy);
    peer.video_bit_rate = link.VideoBitRate();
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
    while (allowance != 0 && held(handed, &on_the_wire) > allowance) {
      const int64_t now = platform::MonotonicNanos();
      watch.Look(now, peer.socket.UnacknowledgedBytes(), false, peer.heard_ns);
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
    const bool is_sound = kind == OutgoingKind::kSound;
    const auto look = [&](size_t done, bool sent) {
      const int64_t now = platform::MonotonicNanos();
      watch.Look(now, peer.socket.UnacknowledgedBytes(), sent, peer.heard_ns);
      if (watch.Dead(now)) return false;
      measure(now, done, is_sound ? done : 0, now - wait_start);
      return true;
    };
    if (next && !SendWhole(peer.socket, next->data(), next->size(), look)) {
      peer.socket.Shutdown();
      return;
    }
    const int64_t now = platform::MonotonicNanos();
    busy += now - wait_start;
    if (next) {
      handed += next->size();
      if (is_sound) sound += next->size();
    }
    if (const auto round_trip = peer.socket.RoundTripMicros(); round_trip && *round_trip > 0) {
      least_round_trip_ns = std::min(least_round_trip_ns, *round_trip * 1000);
    }
    measure(now, 0, 0, 0);
  }
}

void HostSeats::BroadcastRoster() {
  // One broadcast at a time, so an older roster never overtakes a newer one in a queue.
  std::lock_guard<std::mutex> in_order(roster_order_lock_);
  const std::vector<uint8_t> payload = EncodeRoster(GetRoster());
  Broadcast(std::make_shared<const std::vector<uint8_t>>(
                EncodeFrame(kRosterUpdate, payload.data(), payload.size())),
            OutgoingKind::kOther, false);
}

void HostSeats::Broadcast(const Outgoing& message, OutgoingKind kind, bool keyframe, int stream,
                          std::optional<SoundFormat> sound) {
  const int64_t now = platform::MonotonicNanos();
  std::lock_guard<std::mutex> hold(peers_lock_);
  for (auto& peer : peers_) {
    if (!peer->active || peer->finished) continue;
    if (stream >= 0 && peer->stream != stream) continue;
    std::lock_guard<std::mutex> hold_peer(peer->lock);
    if (sound && peer->sound != *sound) continue;
    if (peer->queue.Push(message, kind, keyframe, now)) peer->wake.notify_one();
    if (peer->queue.TakeKeyframeWish()) streams_[peer->stream].WantKeyframe(false);
  }
}

int HostSeats::Watchers(int stream) {
  std::lock_guard<std::mutex> hold(peers_lock_);
  return static_cast<int>(std::count_if(peers_.begin(), peers_.end(), [&](const auto& p) {
    return p->active && !p->finished && p->stream == stream;
  }));
}

std::array<uint32_t, kPictureStreamCount> HostSeats::PlanStreams(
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

}  // namespace netplay
