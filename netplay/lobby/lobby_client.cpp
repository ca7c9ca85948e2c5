/*
 * Joins a lobby and then keeps a local copy of what the host sends. ConnectLobby blocks its caller
 * through connecting, the hello and the first answer, and only a valid welcome turns the socket
 * into a LobbyClientImpl. From then on a receive thread reads frames and applies them to the
 * roster, chat and status, and the getters return copies under the same mutex. Readiness and chat
 * leave through the outbox and change nothing locally; they show up once the host sends them back.
 */
#include "netplay/lobby/lobby_client.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "netplay/lobby/connect_tcp.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/clean_wire_text.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/little_endian.h"
#include "netplay/wire/outbox.h"

namespace netplay {
namespace {

// Leaving sends what is still queued (a last chat line, readiness) if the host takes it at once.
constexpr int kLeaveFlushMs = 100;

std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

class LobbyClientImpl final : public LobbyClient {
 public:
  LobbyClientImpl(platform::Socket socket, int seat) : socket_(std::move(socket)), seat_(seat) {
    // Started in the body, not the initializer list, because the loop uses members declared after
    // the thread, which must be constructed first.
    receive_thread_ = std::thread([this] { ReceiveLoop(); });
  }
  ~LobbyClientImpl() override {
    // Set before the shutdown, so that the receive loop words the end as leaving and not as the
    // host closing.
    stop_ = true;
    outbox_.Finish(kLeaveFlushMs);
    // Ends the read the receive thread may be blocked in, without which the join would hang; the
    // socket is closed only when that thread is gone.
    socket_.Shutdown();
    receive_thread_.join();
    socket_.Close();
  }

  int Seat() const override { return seat_; }
  LobbyState GetState() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return state_;
  }
  std::vector<ChatLine> GetChat() override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    return {chat_.begin(), chat_.end()};
  }
  LobbyStatus GetStatus(std::string* message) override {
    std::lock_guard<std::mutex> lock(state_mutex_);
    if (message) *message = message_;
    return status_;
  }
  void SetReady(bool ready) override {
    const uint8_t flag = ready ? 1 : 0;
    outbox_.Post(EncodeFrame(kLobbyReady, &flag, 1));
  }
  void Say(const std::string& text) override {
    const std::string clean = CleanWireText(text, kChatTextLimit, "");
    if (!clean.empty()) outbox_.Post(EncodeFrame(kLobbyChat, clean.data(), clean.size()));
  }

 private:
  void ReceiveLoop();
  void Apply(const Message& m);

  platform::Socket socket_;
  const int seat_;
  std::thread receive_thread_;
  std::atomic<bool> stop_{false};
  // The window's Say and SetReady never wait on a host that stopped reading; a host that lets
  // this much pile up is cut off and the lobby shows as closed.
  Outbox outbox_{socket_, 1048576};

  // Guards the four fields below, which the receive thread writes and the owner's calls read.
  std::mutex state_mutex_;
  LobbyState state_;
  std::deque<ChatLine> chat_;
  LobbyStatus status_ = LobbyStatus::kInLobby;
  std::string message_;
};

void LobbyClientImpl::ReceiveLoop() {
  Message m;
  while (ReadFrame(socket_, &m) == ReadStatus::kOk) Apply(m);
  std::lock_guard<std::mutex> lock(state_mutex_);
  // A start is final: the host closes its connections after announcing it, and that must not turn
  // kStarting into kClosed.
  if (status_ != LobbyStatus::kInLobby) return;
  status_ = LobbyStatus::kClosed;
  // A refusal text received earlier, such as the one for a removed player, is kept as the closing
  // message.
  if (message_.empty()) message_ = stop_ ? "You left the lobby." : "The host closed the lobby.";
}

void LobbyClientImpl::Apply(const Message& m) {
  std::lock_guard<std::mutex> lock(state_mutex_);
  switch (m.type) {
    case kLobbyRefuse:
      // Only the text is stored here; the status changes when the connection ends and ReceiveLoop
      // finishes.
      message_ = CleanWireText(Text(m.payload), kRefusalTextLimit, "");
      break;
    case kLobbyRoster:
      DecodeRoster(m.payload.data(), m.payload.size(), &state_);
      break;
    case kLobbyChat: {
      ChatLine line;
      if (!DecodeChatLine(m.payload.data(), m.payload.size(), &line)) break;
      chat_.push_back(std::move(line));
      if (chat_.size() > kChatHistoryLines) chat_.pop_front();
      break;
    }
    case kLobbyStart:
      status_ = LobbyStatus::kStarting;
      break;
    default:
      break;
  }
}

}  // namespace

std::unique_ptr<LobbyClient> ConnectLobby(const std::string& address, uint16_t port,
                                          const std::string& player_name, std::string* error,
                                          JoinFailure* failure) {
  JoinFailure ignored;
  if (!failure) failure = &ignored;
  *failure = JoinFailure::kOther;
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return nullptr;
  }
  platform::Socket socket = ConnectTcp(address, port, error);
  if (!socket) {
    *failure = JoinFailure::kUnreachable;
    if (error->rfind("could not connect", 0) == 0) {
      // Most often the lobby's router does not pass the port on to the host's computer.
      *error += " on port " + std::to_string(port) +
                " (the host may need to forward that port on their router)";
    }
    return nullptr;
  }
  socket.SetDeadPeerTimeout(kDeadPeerMs);
  std::vector<uint8_t> hello;
  AppendU32(hello, LobbyProtocolVersion);
  const std::string name = CleanWireText(player_name, kPlayerNameLimit, kPlayerNameFallback);
  hello.insert(hello.end(), name.begin(), name.end());
  const std::vector<uint8_t> frame = EncodeFrame(kLobbyHello, hello.data(), hello.size());
  if (!SendAll(socket, frame.data(), frame.size())) {
    *error = "connection lost";
    return nullptr;
  }
  Message answer;
  if (ReadFrame(socket, &answer, {kMaxPayload, kFirstMessageWaitMs}) != ReadStatus::kOk) {
    *failure = JoinFailure::kNoAnswer;
    *error = "no answer from " + address;
    return nullptr;
  }
  // Seat 0 is the host's, so a welcome must carry exactly one byte from 1 to 3; anything else ends
  // as kNotALobby.
  if (answer.type == kLobbyWelcome && answer.payload.size() == 1 && answer.payload[0] >= 1 &&
      answer.payload[0] < kLobbySeats) {
    *failure = JoinFailure::kNone;
    return std::make_unique<LobbyClientImpl>(std::move(socket), answer.payload[0]);
  }
  if (answer.type == kLobbyRefuse) {
    // A hostile lobby could send megabytes of control bytes for the Join page's banner.
    *error = CleanWireText(Text(answer.payload), kRefusalTextLimit, "");
    *failure = *error == kRefuseInGame ? JoinFailure::kInGame : JoinFailure::kRefused;
    return nullptr;
  }
  *failure = JoinFailure::kNotALobby;
  *error = address + " isn't a Quintora lobby";
  return nullptr;
}

}  // namespace netplay
