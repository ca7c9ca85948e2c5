// A PCP/NAT-PMP server on loopback whose answers each test writes as a function.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace reach::testing {

// One thread receives each datagram, records it, asks the script for answers and sends them to the
// sender. An empty list from the script leaves the request unanswered.
class ScriptedPortControlServer {
 public:
  // Given the request and how many came before it, the datagrams to send back, in order.
  using Script = std::function<std::vector<std::string>(const std::string& request, int index)>;

  explicit ScriptedPortControlServer(Script script) : script_(std::move(script)) {
    socket_ =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kDatagram);
    socket_.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
    // Read back after the bind, since port 0 left the choice of port to the system.
    address_ = *socket_.LocalAddress();
    thread_ = std::thread([this] { Serve(); });
  }
  ~ScriptedPortControlServer() {
    // Serve sees the flag between its short waits, so the join needs no datagram to wake the
    // thread.
    stop_ = true;
    thread_.join();
  }

  const platform::SocketAddress& address() const { return address_; }
  std::vector<std::string> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    char buffer[2048];
    while (!stop_) {
      if (socket_.WaitReadable(20) != 1) continue;
      platform::SocketAddress from;
      const long n = socket_.ReceiveFrom(buffer, sizeof buffer, &from);
      if (n < 0) continue;
      const std::string request(buffer, static_cast<size_t>(n));
      int index;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Taken before the request is added, so the first request has index 0.
        index = static_cast<int>(requests_.size());
        requests_.push_back(request);
      }
      // The script runs on the server's thread and outside the lock: it may call Requests()
      // itself, but whatever it shares with the test needs its own protection.
      for (const std::string& reply : script_(request, index)) {
        socket_.SendTo(reply.data(), reply.size(), from);
      }
    }
  }

  Script script_;
  platform::Socket socket_;
  platform::SocketAddress address_;
  std::mutex mutex_;
  std::vector<std::string> requests_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace reach::testing
