#include "netplay/stream/client.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "netplay/stream/player_name.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/stream/video_decoder.h"
#include "netplay/stream/video_encoder.h"
#include "netplay/wire/frame.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace netplay {
namespace {

constexpr int64_t kInputRepeatNs = 100000000;

class ClientImpl final : public Client {
 public:
  ClientImpl(platform::Socket socket, ClientCallbacks callbacks)
      : socket_(std::move(socket)), callbacks_(std::move(callbacks)) {}

  ~ClientImpl() override {
    stop_ = true;
    socket_.Shutdown();
    if (receiver_.joinable()) receiver_.join();
    socket_.Close();
    callbacks_ = {};
  }

  // The handshake; empty on success, else the text for the user.
  std::string Join(const std::string& name, int wanted_seat) {
    const std::vector<uint8_t> hello = EncodeHello(
        {kStreamProtocolVersion, static_cast<uint8_t>(wanted_seat), CleanPlayerName(name)});
    const std::vector<uint8_t> frame = EncodeFrame(kHello, hello.data(), hello.size());
    if (!SendAll(socket_, frame.data(), frame.size())) return "connection lost";
    socket_.SetReceiveTimeout(kHandshakeTimeoutMs);
    Message answer;
    if (!ReadMessage(socket_, &answer)) return "no answer from host";
    if (answer.type == kRefuse) {
      return "host refused: " + std::string(answer.payload.begin(), answer.payload.end());
    }
    if (answer.type != kWelcome || answer.payload.size() != 1 || answer.payload[0] < 1 ||
        answer.payload[0] >= kSeatCount) {
      return "bad answer from host";
    }
    seat_ = answer.payload[0];
    socket_.SetReceiveTimeout(0);
    receiver_ = std::thread([this] { ReceiveLoop(); });
    return {};
  }

  int Seat() override { return seat_; }

  void SendInput(const PadState& pad) override {
    const int64_t now = platform::MonotonicNanos();
    std::lock_guard<std::mutex> hold(send_lock_);
    if (pad == last_sent_ && now - last_sent_at_ < kInputRepeatNs) return;
    last_sent_ = pad;
    last_sent_at_ = now;
    uint8_t payload[kPadStateSize];
    EncodePadState(pad, payload);
    const std::vector<uint8_t> frame = EncodeFrame(kInput, payload, sizeof payload);
    // A broken connection shows up on the receive thread.
    SendAll(socket_, frame.data(), frame.size());
  }

 private:
  void ReceiveLoop() {
    std::unique_ptr<VideoDecoder> decoder;
    if (StartVideoCoding()) decoder = CreateDecoder();
    Message message;
    Frame frame;
    // A shut-down socket still hands out what keeps arriving, so a host that streams on
    // would keep the loop (and the destructor's join) going: the flag ends it.
    while (!stop_ && ReadMessage(socket_, &message)) {
      const uint8_t* data = message.payload.data();
      const size_t size = message.payload.size();
      if (message.type == kRosterUpdate) {
        const auto roster = ParseRoster(data, size);
        if (roster && callbacks_.on_roster) callbacks_.on_roster(*roster);
      } else if (message.type == kAudioChunk) {
        if (size >= kAudioFrameBytes && callbacks_.on_audio) {
          // The payload buffer comes from operator new, aligned for 16-bit samples.
          callbacks_.on_audio(reinterpret_cast<const int16_t*>(data),
                              static_cast<uint32_t>(size / kAudioFrameBytes));
        }
      } else if (message.type == kVideoFrame && decoder) {
        const auto header = ParseVideoHeader(data, size);
        if (header &&
            decoder->Decode(data + kVideoHeaderSize, size - kVideoHeaderSize, header->width,
                            header->height, &frame) &&
            callbacks_.on_frame) {
          callbacks_.on_frame(frame);
        }
      }
    }
    if (!stop_ && callbacks_.on_disconnected) callbacks_.on_disconnected("host closed the game");
  }

  platform::Socket socket_;
  int seat_ = 0;
  ClientCallbacks callbacks_;
  std::thread receiver_;
  std::atomic<bool> stop_{false};
  std::mutex send_lock_;
  PadState last_sent_{};
  int64_t last_sent_at_ = 0;
};

}  // namespace

std::unique_ptr<Client> Client::Connect(const std::string& address, uint16_t port,
                                        const std::string& name, int wanted_seat,
                                        ClientCallbacks callbacks, std::string* error) {
  if (!platform::StartSockets()) {
    *error = "WSAStartup failed";
    return nullptr;
  }
  bool resolved = true;
  const auto addresses = platform::Resolve(address, port, platform::SocketType::kStream,
                                           platform::AddressFamily::kAny, &resolved);
  if (!resolved || addresses.empty()) {
    *error = "could not find " + address;
    return nullptr;
  }
  platform::Socket socket;
  for (const auto& candidate : addresses) {
    socket = platform::Socket::Create(candidate.family(), platform::SocketType::kStream);
    if (socket.valid() && socket.Connect(candidate)) break;
    socket.Close();
  }
  if (!socket.valid()) {
    *error = "could not connect to " + address;
    return nullptr;
  }
  socket.SetNoDelay(true);
  socket.SetKeepAlive(true);
  auto client = std::make_unique<ClientImpl>(std::move(socket), std::move(callbacks));
  const std::string failure = client->Join(name, wanted_seat);
  if (!failure.empty()) {
    *error = failure;
    return nullptr;
  }
  return client;
}

}  // namespace netplay
