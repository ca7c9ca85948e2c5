// A bare stream-protocol connection for tests: sends and reads frames by hand on loopback.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "netplay/stream/host.h"
#include "netplay/stream/stream_messages.h"
#include "netplay/wire/frame.h"
#include "platform/socket.h"

namespace netplay::testing {

// A port nothing listens on right now.
inline uint16_t FreePort() {
  platform::Socket s =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  s.Bind(platform::SocketAddress::FromIpv4(0x7F000001, 0));
  return s.LocalAddress()->port();
}

// A host on a free loopback port; retried because another test may take the port first.
inline std::unique_ptr<Host> StartHost(uint16_t* port, const std::string& name = "Hoster") {
  std::string error;
  for (int attempt = 0; attempt < 20; ++attempt) {
    *port = FreePort();
    if (auto host = Host::Start(*port, name, &error)) return host;
  }
  ADD_FAILURE() << error;
  return nullptr;
}

struct RawPeer {
  platform::Socket socket;

  // receive_buffer > 0 shrinks the receive buffer before connecting (a slow reader).
  explicit RawPeer(uint16_t port, int receive_buffer = 0) {
    socket =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    if (receive_buffer > 0) socket.SetReceiveBufferSize(receive_buffer);
    EXPECT_TRUE(socket.Connect(platform::SocketAddress::FromIpv4(0x7F000001, port)));
    socket.SetReceiveTimeout(10000);  // a hang fails the test instead of stalling it
  }

  bool Send(uint8_t type, const std::vector<uint8_t>& payload = {}) {
    const auto frame = EncodeFrame(type, payload.data(), payload.size());
    return SendAll(socket, frame.data(), frame.size());
  }
  bool SendHello(uint8_t seat, const std::string& name = "", uint32_t version = 2) {
    return Send(kHello, EncodeHello({version, seat, name}));
  }
  // The next message, or nullopt when the connection ended (or stayed silent too long).
  std::optional<Message> Read() {
    Message m;
    if (!ReadMessage(socket, &m)) return std::nullopt;
    return m;
  }
  // True when the host ended the connection with nothing (more) sent; false when a message
  // arrived or the read timed out with the connection still open.
  bool EndedByHost() {
    uint8_t byte;
    return socket.Receive(&byte, 1) == 0;
  }
  // Skips messages of other types.
  std::optional<Message> ReadType(uint8_t type) {
    for (;;) {
      auto m = Read();
      if (!m || m->type == type) return m;
    }
  }
};

inline std::string Text(const Message& m) { return {m.payload.begin(), m.payload.end()}; }

}  // namespace netplay::testing
