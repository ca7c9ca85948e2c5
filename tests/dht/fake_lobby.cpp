/*
 * Serves canned lobby information from a background thread. The constructor binds and starts the
 * accept loop, which handles one connection at a time, and the destructor stops and joins it.
 */
#include "tests/dht/fake_lobby.h"

#include <vector>

#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"

namespace reach::testing {

FakeLobby::FakeLobby(const std::string& ip, uint16_t port, netplay::LobbyInfo info, bool silent)
    : info_(std::move(info)), silent_(silent) {
  listener_ =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  listener_.SetReuseAddress(true);
  listener_.Bind(*platform::SocketAddress::FromIp(ip, port));
  listener_.Listen(64);
  port_ = listener_.LocalAddress()->port();
  // Both port fields are settled before the thread starts, because Run reads info_ without a lock.
  if (info_.port == 0) info_.port = port_;
  thread_ = std::thread([this] { Run(); });
}

FakeLobby::~FakeLobby() {
  // The flag comes first, so an Accept ended by the shutdown finds the loop condition false.
  stop_ = true;
  listener_.Shutdown();
  thread_.join();
}

void FakeLobby::Run() {
  std::vector<platform::Socket> silent_ones;  // held open until the end
  while (!stop_) {
    platform::Socket c = listener_.Accept();
    if (!c) continue;
    ++connections_;
    if (silent_) {
      silent_ones.push_back(std::move(c));
      continue;
    }
    c.SetReceiveTimeout(2000);
    netplay::Message m;
    if (!netplay::ReadMessage(c, &m) || m.type != netplay::kInfoQuery) continue;
    std::vector<uint8_t> blob = netplay::EncodeLobbyInfoBlob(info_);
    // Overwrites bytes 4 to 7 with the id, low byte first: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) blob[4 + i] = static_cast<uint8_t>(info_.instance_id >> (8 * i));
    const std::vector<uint8_t> frame =
        netplay::EncodeFrame(netplay::kInfoReply, blob.data(), blob.size());
    netplay::SendAll(c, frame.data(), frame.size());
  }
}

}  // namespace reach::testing
