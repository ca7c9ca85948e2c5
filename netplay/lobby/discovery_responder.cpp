/*
 * Answers LAN search datagrams from a thread of its own. The factory prepares the socket
 * completely before handing it over, and the object then owns socket, supplier and thread. Each
 * valid query gets one reply, built from a fresh supplier call and sent back to its sender.
 */
#include "netplay/lobby/discovery_responder.h"

#include <atomic>
#include <thread>

#include "netplay/lobby/lan_datagrams.h"
#include "netplay/lobby/lobby_protocol.h"
#include "platform/socket.h"

namespace netplay {
namespace {

constexpr int kReceiveLimitMs = 200;
constexpr size_t kLargestQuery = 64;

class DiscoveryResponderImpl final : public DiscoveryResponder {
 public:
  DiscoveryResponderImpl(platform::Socket socket, std::function<LobbyInfo()> supplier)
      : socket_(std::move(socket)), supplier_(std::move(supplier)) {
    // Started in the body, once every member the thread reads has been constructed.
    thread_ = std::thread([this] { Answer(); });
  }
  ~DiscoveryResponderImpl() override {
    stop_ = true;
    socket_.Shutdown();
    // Waits for a supplier_ call in progress, so the destroying thread must not hold a lock that
    // supplier_ needs.
    thread_.join();
  }

 private:
  void Answer() {
    while (!stop_) {
      uint8_t buffer[kLargestQuery];
      platform::SocketAddress from;
      size_t full_size = 0;
      // The receive timeout brings the loop back to check stop_ even when no query arrives.
      // Comparing n as a signed long rejects a negative result before it is converted to size_t.
      const long n = socket_.ReceiveFrom(buffer, sizeof buffer, &from, &full_size);
      // A longer datagram does not fit the buffer and is not an answerable query.
      if (n < static_cast<long>(kLanQuerySize) || full_size > sizeof buffer ||
          !StartsWithMagic(buffer, static_cast<size_t>(n), kLanQueryMagic)) {
        continue;
      }
      std::vector<uint8_t> answer(kLanAnswerMagic, kLanAnswerMagic + kLanMagicSize);
      const std::vector<uint8_t> blob = EncodeLobbyInfoBlob(supplier_());
      answer.insert(answer.end(), blob.begin(), blob.end());
      socket_.SendTo(answer.data(), answer.size(), from);
    }
  }

  platform::Socket socket_;
  std::function<LobbyInfo()> supplier_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace

std::unique_ptr<DiscoveryResponder> CreateDiscoveryResponder(std::function<LobbyInfo()> supplier) {
  if (!platform::StartSockets()) return nullptr;
  auto socket =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
  if (!socket) return nullptr;
  socket.SetReuseAddress(true);
  if (!socket.Bind(platform::SocketAddress::FromIpv4(0, DefaultLobbyPort))) return nullptr;
  socket.SetReceiveTimeout(kReceiveLimitMs);
  return std::make_unique<DiscoveryResponderImpl>(std::move(socket), std::move(supplier));
}

}  // namespace netplay
