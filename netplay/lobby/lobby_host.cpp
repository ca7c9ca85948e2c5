#include "netplay/lobby/lobby_host.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/clean_wire_text.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/game_listener.h"
#include "netplay/wire/little_endian.h"
#include "netplay/wire/outbox.h"
#include "platform/clock.h"

namespace netplay {
namespace {

constexpr int kStartWaitMs = 1500;
// A joiner that stops reading fails our writes after this long, and its seat is freed.
constexpr int kSendWaitMs = 2000;
// Frames waiting for one joiner: far more than the chat history and a burst of broadcasts.
constexpr size_t kOutboxLimit = 1048576;
// Connections that have not joined; past this the oldest of them is closed, so that a flood of
// idle or trickling connections cannot hold threads and memory, and a new joiner still gets in.
constexpr size_t kStrangerLimit = 16;
// How often the accept thread, idle, closes connections that have ended.
constexpr int kPruneEveryMs = 1000;

class LobbyHostImpl final : public LobbyHost {
 public:
  ~LobbyHostImpl() override { Close(); }

  bool Open(uint16_t port, const std::string& lobby_name, const std::string& player_name,
            std::string* error);

  LobbyState GetState() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return state_;
  }
  std::vector<ChatLine> GetChat() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return {chat_.begin(), chat_.end()};
  }
  void Say(const std::string& text) override { PostChat(0, text); }
  void Kick(int seat) override;
  void StartGame() override;
  uint16_t Port() const override { return port_; }

 private:
  // Writes go through the peer's outbox: no caller, the window's among them, waits on a joiner.
  // A joiner whose writes fail or pile up is shut down, and its thread then frees the seat.
  struct Peer {
    explicit Peer(platform::Socket s) : socket(std::move(s)) {}
    platform::Socket socket;
    Outbox outbox{socket, kOutboxLimit};
    std::atomic<int> seat{0};
    std::thread thread;
    std::atomic<bool> joined{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> shut{false};  // removed, or closed as the oldest stranger past the cap

    // wait_ms: how long a connection's thread waits for room (0 on the window's thread).
    void Write(uint8_t type, const std::vector<uint8_t>& payload, int wait_ms) {
      outbox.Post(EncodeFrame(type, payload.data(), payload.size()), wait_ms);
    }
    void Write(uint8_t type, std::string_view text, int wait_ms) {
      outbox.Post(EncodeFrame(type, text.data(), text.size()), wait_ms);
    }
    // Both threads are over and the descriptor may be closed.
    bool Over() const { return finished && outbox.Done(); }
    void End() {
      socket.Shutdown();
      if (thread.joinable()) thread.join();
      outbox.Stop();
      socket.Close();
    }
  };
  using PeerList = std::vector<std::shared_ptr<Peer>>;

  void AcceptLoop();
  void PruneFinished();
  void CloseOldestStranger();
  void Serve(const std::shared_ptr<Peer>& peer);
  // Seats the joiner or gives the refusal text.
  int TakeSeat(uint32_t version, const std::string& name, const char** refusal);
  void Seated(Peer& peer, const std::string& name);
  void PostChat(int slot, const std::string& text);
  // From a connection's thread (waits for room, slowing that joiner to the others' pace) or
  // from the window's (never waits).
  void SendToJoined(uint8_t type, const std::vector<uint8_t>& payload, int wait_ms);
  void SendRoster() { SendToJoined(kLobbyRoster, EncodeRoster(GetState()), kSendWaitMs); }
  PeerList CopyPeers() {
    std::lock_guard<std::mutex> lock(peers_mutex_);
    return peers_;
  }
  void Close();

  platform::Socket listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> starting_{false};
  std::thread accept_thread_;

  std::mutex peers_mutex_;
  PeerList peers_;

  std::mutex state_mutex_;
  LobbyState state_;
  std::deque<ChatLine> chat_;
};

bool LobbyHostImpl::Open(uint16_t port, const std::string& lobby_name,
                         const std::string& player_name, std::string* error) {
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return false;
  }
  state_.name = CleanWireText(lobby_name, kLobbyNameLimit, kLobbyNameFallback);
  state_.seated[0] = state_.ready[0] = true;
  state_.player_names[0] = CleanWireText(player_name, kPlayerNameLimit, kPlayerNameFallback);

  listener_ = OpenGameListener(port, error);
  if (!listener_) return false;
  port_ = listener_.LocalAddress()->port();
  accept_thread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void LobbyHostImpl::AcceptLoop() {
  while (!stop_) {
    const int ready = listener_.WaitReadable(kPruneEveryMs);
    PruneFinished();
    if (ready == 0) continue;
    platform::Socket socket = listener_.Accept();
    if (!socket) {
      if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    CloseOldestStranger();
    socket.SetNoDelay(true);
    socket.SetDeadPeerTimeout(kDeadPeerMs);
    socket.SetSendTimeout(kSendWaitMs);
    auto peer = std::make_shared<Peer>(std::move(socket));
    {
      std::lock_guard<std::mutex> lock(peers_mutex_);
      peers_.push_back(peer);
    }
    peer->thread = std::thread([this, peer] { Serve(peer); });
  }
}

void LobbyHostImpl::CloseOldestStranger() {
  std::shared_ptr<Peer> oldest;
  size_t strangers = 0;
  for (const auto& peer : CopyPeers()) {
    if (peer->seat != 0 || peer->finished || peer->shut) continue;
    if (!oldest) oldest = peer;
    ++strangers;
  }
  if (strangers < kStrangerLimit) return;
  // Its thread sees the connection end and finishes; the next prune closes it. Marked, so that
  // the next connection of a burst closes the next oldest, not this one again.
  oldest->shut = true;
  oldest->socket.Shutdown();
}

void LobbyHostImpl::PruneFinished() {
  PeerList done;
  {
    std::lock_guard<std::mutex> lock(peers_mutex_);
    std::erase_if(peers_, [&done](const std::shared_ptr<Peer>& p) {
      if (!p->Over()) return false;
      done.push_back(p);
      return true;
    });
  }
  for (const auto& peer : done) peer->End();
}

void LobbyHostImpl::Serve(const std::shared_ptr<Peer>& peer) {
  platform::Socket& socket = peer->socket;
  Message first;
  if (ReadFrame(socket, &first, {kFirstFramePayloadLimit, kFirstMessageWaitMs}) ==
      ReadStatus::kOk) {
    if (first.type == kInfoQuery) {
      peer->Write(kInfoReply, EncodeLobbyInfoBlob(DescribeLobby(GetState(), port_)), kSendWaitMs);
    } else if (first.type == kLobbyHello && first.payload.size() >= 4) {
      const uint32_t version = ReadU32(first.payload.data());
      const std::string name =
          CleanWireText(std::string_view(reinterpret_cast<const char*>(first.payload.data()) + 4,
                                         first.payload.size() - 4),
                        kPlayerNameLimit, kPlayerNameFallback);
      const char* refusal = nullptr;
      const int seat = TakeSeat(version, name, &refusal);
      if (refusal) {
        peer->Write(kLobbyRefuse, std::string_view(refusal), kSendWaitMs);
      } else {
        peer->seat = seat;
        Seated(*peer, name);
      }
    }
  }
  // Our side ends once the answer is out; the descriptor is closed when the peer is pruned.
  peer->outbox.EndAfterQueued();
  peer->finished = true;
}

int LobbyHostImpl::TakeSeat(uint32_t version, const std::string& name, const char** refusal) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  if (version != LobbyProtocolVersion) {
    *refusal = kRefuseVersion;
    return 0;
  }
  if (starting_) {
    *refusal = kRefuseStarting;
    return 0;
  }
  for (int seat = 1; seat < kLobbySeats; ++seat) {
    if (!state_.seated[seat]) {
      state_.seated[seat] = true;
      state_.ready[seat] = false;
      state_.player_names[seat] = name;
      return seat;
    }
  }
  *refusal = kRefuseFull;
  return 0;
}

void LobbyHostImpl::Seated(Peer& peer, const std::string& name) {
  const int seat = peer.seat;
  peer.Write(kLobbyWelcome, {static_cast<uint8_t>(seat)}, kSendWaitMs);
  for (const ChatLine& line : GetChat()) peer.Write(kLobbyChat, EncodeChatLine(line), kSendWaitMs);
  peer.joined = true;
  // A start that began while this joiner was being welcomed skipped it (not joined yet).
  if (starting_) peer.Write(kLobbyStart, std::vector<uint8_t>{}, kSendWaitMs);
  SendRoster();
  PostChat(-1, name + " joined.");

  Message m;
  // Frames already queued stay readable after a shutdown; a removed joiner's are not taken.
  while (ReadFrame(peer.socket, &m) == ReadStatus::kOk && !peer.shut) {
    if (m.type == kLobbyReady && m.payload.size() == 1) {
      {
        std::lock_guard<std::mutex> lock(state_mutex_);
        state_.ready[seat] = m.payload[0] != 0;
      }
      SendRoster();
    } else if (m.type == kLobbyChat) {
      PostChat(seat, std::string(m.payload.begin(), m.payload.end()));
    }
  }
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    state_.seated[seat] = state_.ready[seat] = false;
    state_.player_names[seat].clear();
  }
  if (starting_) return;
  SendRoster();
  PostChat(-1, name + " left.");
}

void LobbyHostImpl::PostChat(int slot, const std::string& text) {
  ChatLine line{slot, {}, CleanWireText(text, kChatTextLimit, "")};
  if (line.text.empty()) return;
  {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (slot >= 0 && slot < kLobbySeats) line.name = state_.player_names[slot];
    chat_.push_back(line);
    if (chat_.size() > kChatHistoryLines) chat_.pop_front();
  }
  // Seat 0 speaks from the window.
  SendToJoined(kLobbyChat, EncodeChatLine(line), slot == 0 ? 0 : kSendWaitMs);
}

void LobbyHostImpl::SendToJoined(uint8_t type, const std::vector<uint8_t>& payload, int wait_ms) {
  for (const auto& peer : CopyPeers()) {
    if (peer->joined && !peer->finished) peer->Write(type, payload, wait_ms);
  }
}

void LobbyHostImpl::Kick(int seat) {
  for (const auto& peer : CopyPeers()) {
    if (peer->seat != seat || !peer->joined) continue;
    peer->Write(kLobbyRefuse, std::string_view(kRefuseKicked), 0);
    peer->shut = true;
    peer->outbox.EndAfterQueued();
  }
}

void LobbyHostImpl::StartGame() {
  starting_ = true;
  SendToJoined(kLobbyStart, {}, 0);
  const int64_t deadline = platform::MonotonicMillis() + kStartWaitMs;
  while (platform::MonotonicMillis() < deadline) {
    const PeerList peers = CopyPeers();
    if (std::all_of(peers.begin(), peers.end(), [](const auto& p) { return p->finished.load(); })) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  Close();
}

void LobbyHostImpl::Close() {
  if (stop_.exchange(true)) return;
  listener_.Shutdown();  // wakes the blocked accept
  if (accept_thread_.joinable()) accept_thread_.join();
  listener_.Close();
  PeerList peers;
  {
    std::lock_guard<std::mutex> lock(peers_mutex_);
    peers.swap(peers_);
  }
  // Every connection first, so that no thread waits on a write to a peer still open.
  for (const auto& peer : peers) peer->socket.Shutdown();
  for (const auto& peer : peers) peer->End();
}

}  // namespace

std::unique_ptr<LobbyHost> CreateLobbyHost(uint16_t port, const std::string& lobby_name,
                                           const std::string& player_name, std::string* error) {
  auto host = std::make_unique<LobbyHostImpl>();
  if (!host->Open(port, lobby_name, player_name, error)) return nullptr;
  return host;
}

LobbyInfo DescribeLobby(const LobbyState& state, uint16_t port) {
  LobbyInfo info;
  info.port = port;
  info.players = state.SeatedCount();
  info.name = state.name;
  info.host_name = state.player_names[0];
  info.playing = false;
  return info;
}

}  // namespace netplay
