// Small helpers shared by the lobby tests: polling, joiners and raw connections.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "netplay/lobby/lobby_client.h"
#include "netplay/lobby/lobby_host.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"
#include "netplay/wire/little_endian.h"

namespace netplay::testing {

// Polls until done() holds; false after 10 s (a hang, not a speed limit).
inline bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 2000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

inline std::unique_ptr<LobbyHost> OpenHost(const std::string& name = "Test lobby",
                                           const std::string& player = "Ana") {
  std::string error;
  auto host = CreateLobbyHost(0, name, player, &error);
  EXPECT_TRUE(host) << error;
  return host;
}

inline bool HasLine(const std::vector<ChatLine>& chat, const std::string& text) {
  for (const auto& line : chat) {
    if (line.text == text) return true;
  }
  return false;
}

// Joins and waits until the host counts the joiner for broadcasts: the welcome reaches the
// joiner a moment before that, and its own " joined." line right after.
inline std::unique_ptr<LobbyClient> Join(LobbyHost& host, const std::string& name,
                                         std::string* error = nullptr) {
  std::string ignored;
  auto client = ConnectLobby("127.0.0.1", host.Port(), name, error ? error : &ignored);
  if (client) {
    EXPECT_TRUE(Eventually([&] { return HasLine(client->GetChat(), name + " joined."); }));
  }
  return client;
}

// A lobby hosted by Ana with Bo, Cy and Di in seats 1 to 3.
class ThreeJoiners : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host && bo && cy && di); }
  std::unique_ptr<LobbyHost> host = OpenHost();
  std::unique_ptr<LobbyClient> bo = Join(*host, "Bo");
  std::unique_ptr<LobbyClient> cy = Join(*host, "Cy");
  std::unique_ptr<LobbyClient> di = Join(*host, "Di");
};

// A plain TCP connection to the host for sending frames no well-behaved client would.
struct RawPeer {
  platform::Socket socket;
  std::mutex send_lock;

  explicit RawPeer(uint16_t port) {
    socket =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    EXPECT_TRUE(socket.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port)));
  }
  bool Send(uint8_t type, const std::vector<uint8_t>& payload) {
    return WriteFrame(socket, send_lock, type, payload);
  }
  bool Hello(uint32_t version, const std::string& name) {
    std::vector<uint8_t> p;
    AppendU32(p, version);
    p.insert(p.end(), name.begin(), name.end());
    return Send(kLobbyHello, p);
  }
  // The next frame, or type 0 when the connection ended first.
  Message Next(int timeout_ms = 10000) {
    socket.SetReceiveTimeout(timeout_ms);
    Message m;
    if (ReadFrame(socket, &m) != ReadStatus::kOk) m = Message{};
    return m;
  }
  std::string NextText(int timeout_ms = 10000) {
    Message m = Next(timeout_ms);
    return {m.payload.begin(), m.payload.end()};
  }
  // True when the host ends the connection (rather than the time limit).
  bool Ended(int timeout_ms = 10000) {
    socket.SetReceiveTimeout(timeout_ms);
    uint8_t byte;
    for (;;) {
      long n = socket.Receive(&byte, 1);
      if (n == 0) return true;
      if (n < 0) return false;
    }
  }
};

// Joiners that each say a line every few milliseconds until stopped.
class Chatters {
 public:
  explicit Chatters(std::vector<LobbyClient*> clients) {
    for (size_t i = 0; i < clients.size(); ++i) {
      threads_.emplace_back([this, client = clients[i], i] {
        for (int n = 0; !stop_; ++n) {
          client->Say("chatter " + std::to_string(i) + " line " + std::to_string(n));
          client->GetChat();
          client->GetState();
          std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
      });
    }
  }
  ~Chatters() { Stop(); }
  void Stop() {
    stop_ = true;
    for (auto& t : threads_) {
      if (t.joinable()) t.join();
    }
  }

 private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

}  // namespace netplay::testing
