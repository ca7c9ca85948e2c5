#include "netplay/wire/game_listener.h"

#include <gtest/gtest.h>

namespace netplay {
namespace {

// No other socket takes a port a game listens on, not even one that asks to share it
// (SO_REUSEADDR, which on Windows would let it in beside a listener without exclusive use).
TEST(GameListener, TakesIPv4ConnectionsAndNoOtherSocketShares) {
  std::string error;
  platform::Socket listener = OpenGameListener(0, &error);
  ASSERT_TRUE(listener) << error;
  const uint16_t port = listener.LocalAddress()->port();
  for (const char* ip : {"127.0.0.1", "0.0.0.0"}) {
    platform::Socket other =
        platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
    other.SetReuseAddress(true);
    EXPECT_FALSE(other.Bind(*platform::SocketAddress::FromIp(ip, port))) << ip;
  }
  EXPECT_FALSE(OpenGameListener(port, &error));
  EXPECT_EQ(error, "could not listen on port " + std::to_string(port) +
                       " (is another game or lobby using it?)");
  // The dual-stack listener takes IPv4 connections.
  platform::Socket client =
      platform::Socket::Create(platform::AddressFamily::kIPv4, platform::SocketType::kStream);
  EXPECT_TRUE(client.ConnectWithin(platform::SocketAddress::FromIpv4(0x7F000001, port), 5000));
}

}  // namespace
}  // namespace netplay
