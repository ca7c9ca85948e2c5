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
#include "netplay/wire/little_endian.h"
#include "platform/clock.h"

namespace netplay {
namespace {

constexpr int kStartWaitMs = 1500;
// A joiner that stops reading fails our writes after this long, instead of holding its send lock,
// and with it every broadcast and the UI thread's Kick, Say and Close, for ever.
constexpr int kSendWaitMs = 2000;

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
  struct Peer {
    platform::Socket socket;
    std::atomic<int> seat{0};
    std::thread thread;
    std::mutex send_lock;
    std::atomic<bool> joined{false};
    std::atomic<bool> finished{false};
    std::atomic<bool> shut{false};

    // A failed write may have left part of a frame: the connection ends, its thread frees the seat.
    void Write(uint8_t type, const std::vector<uint8_t>& payload) {
      if (!WriteFrame(socket, send_lock, type, payload)) ShutDown();
    }
    void Write(uint8_t type, std::string_view text) {
      if (!WriteFrame(socket, send_lock, type, text)) ShutDown();
    }
    // Under the send lock, so that no write is in flight on a descriptor being closed.
    void ShutDown() {
      shut = true;
      std::lock_guard<std::mutex> lock(send_lock);
      socket.Shutdown();
    }
    void End() {
      if (thread.joinable()) thread.join();
      std::lock_guard<std::mutex> lock(send_lock);
      socket.Close();
    }
  };
  using PeerList = std::vector<std::shared_ptr<Peer>>;

  void AcceptLoop();
  void PruneFinished();
  void Serve(const std::shared_ptr<Peer>& peer);
  // Seats the joiner or gives the refusal text.
  int TakeSeat(uint32_t version, const std::string& name, const char** refusal);
  void Seated(Peer& peer, const std::string& name);
  void PostChat(int slot, const std::string& text);
  void SendToJoined(uint8_t type, const std::vector<uint8_t>& payload);
  void SendRoster() { SendToJoined(LobbyRoster, EncodeRoster(GetState())); }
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

  listener_ =
      platform::Socket::Create(platform::AddressFamily::kIPv6, platform::SocketType::kStream);
  if (!listener_) {
    *error = "socket() failed";
    return false;
  }
  listener_.SetV6Only(false);
  listener_.AllowListenRebind();
  if (!listener_.Bind(*platform::SocketAddress::FromIp("::", port)) || !listener_.Listen(4)) {
    *error = "could not listen on port " + std::to_string(port) +
             " (is another game or lobby using it?)";
    return false;
  }
  port_ = listener_.LocalAddress()->port();
  accept_thread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void LobbyHostImpl::AcceptLoop() {
  while (!stop_) {
    platform::Socket socket = listener_.Accept();
    if (!socket) {
      if (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    PruneFinished();
    socket.SetNoDelay(true);
    socket.SetKeepAlive(true);
    socket.SetSendTimeout(kSendWaitMs);
    auto peer = std::make_shared<Peer>();
    peer->socket = std::move(socket);
    {
      std::lock_guard<std::mutex> lock(peers_mutex_);
      peers_.push_back(peer);
    }
    peer->thread = std::thread([this, peer] { Serve(peer); });
  }
}

void LobbyHostImpl::PruneFinished() {
  PeerList done;
  {
    std::lock_guard<std::mutex> lock(peers_mutex_);
    std::erase_if(peers_, [&done](const std::shared_ptr<Peer>& p) {
      if (!p->finished) return false;
      done.push_back(p);
      return true;
    });
  }
  for (const auto& peer : done) peer->End();
}

void LobbyHostImpl::Serve(const std::shared_ptr<Peer>& peer) {
  platform::Socket& socket = peer->socket;
  socket.SetReceiveTimeout(kFirstMessageWaitMs);
  Message first;
  if (ReadFrame(socket, &first) == ReadStatus::kOk) {
    if (first.type == InfoQuery) {
      peer->Write(InfoReply, EncodeLobbyInfoBlob(DescribeLobby(GetState(), port_)));
    } else if (first.type == LobbyHello && first.payload.size() >= 4) {
      socket.SetReceiveTimeout(0);
      const uint32_t version = ReadU32(first.payload.data());
      const std::string name =
          CleanWireText(std::string_view(reinterpret_cast<const char*>(first.payload.data()) + 4,
                                         first.payload.size() - 4),
                        kPlayerNameLimit, kPlayerNameFallback);
      const char* refusal = nullptr;
      const int seat = TakeSeat(version, name, &refusal);
      if (refusal) {
        peer->Write(LobbyRefuse, std::string_view(refusal));
      } else {
        peer->seat = seat;
        Seated(*peer, name);
      }
    }
  }
  // Our side ends now; the descriptor itself is closed when the peer is pruned.
  peer->ShutDown();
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
  peer.Write(LobbyWelcome, {static_cast<uint8_t>(seat)});
  for (const ChatLine& line : GetChat()) peer.Write(LobbyChat, EncodeChatLine(line));
  peer.joined = true;
  // A start that began while this joiner was being welcomed skipped it (not joined yet).
  if (starting_) peer.Write(LobbyStart, std::vector<uint8_t>{});
  SendRoster();
  PostChat(-1, name + " joined.");

  Message m;
  // Frames already queued stay readable after a shutdown; a removed joiner's are not taken.
  while (ReadFrame(peer.socket, &m) == ReadStatus::kOk && !peer.shut) {
    if (m.type == LobbyReady && m.payload.size() == 1) {
      {
        std::lock_guard<std::mutex> lock(state_mutex_);
        state_.ready[seat] = m.payload[0] != 0;
      }
      SendRoster();
    } else if (m.type == LobbyChat) {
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
  SendToJoined(LobbyChat, EncodeChatLine(line));
}

void LobbyHostImpl::SendToJoined(uint8_t type, const std::vector<uint8_t>& payload) {
  for (const auto& peer : CopyPeers()) {
    if (peer->joined && !peer->finished) peer->Write(type, payload);
  }
}

void LobbyHostImpl::Kick(int seat) {
  for (const auto& peer : CopyPeers()) {
    if (peer->seat != seat || !peer->joined) continue;
    peer->Write(LobbyRefuse, std::string_view(kRefuseKicked));
    peer->ShutDown();
  }
}

void LobbyHostImpl::StartGame() {
  starting_ = true;
  SendToJoined(LobbyStart, {});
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
  for (const auto& peer : peers) peer->ShutDown();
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
