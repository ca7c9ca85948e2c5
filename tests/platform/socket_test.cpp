/*
 * Exercises the socket wrapper with real sockets. The first group blocks a thread in one call
 * after another and checks that Shutdown from a different thread ends it; ExpectShutdownEnds
 * carries that pattern for all but the racing test. The rest covers stream and datagram traffic,
 * timeouts, TCP statistics and address parsing. Ports are mostly left to the system by binding to
 * port 0 and read back through LocalAddress.
 */
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/clock.h"
#include "platform/tcp_stats.h"

namespace platform {
namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Failures are recorded but do not stop the caller, because the function has to return a socket.
Socket Listener(AddressFamily family, const SocketAddress& address) {
  Socket s = Socket::Create(family, SocketType::kStream);
  EXPECT_TRUE(s.Bind(address));
  EXPECT_TRUE(s.Listen(4));
  return s;
}

// Port 0 lets the system pick a free port, so tests do not collide; callers learn it from
// LocalAddress.
Socket BoundDatagram() {
  Socket s = Socket::Create(AddressFamily::kIPv4, SocketType::kDatagram);
  EXPECT_TRUE(s.Bind(SocketAddress::FromIpv4(kLoopback, 0)));
  return s;
}

// Runs blocked in another thread until Shutdown ends it; then the same call returns at once.
void ExpectShutdownEnds(Socket& socket, const std::function<void()>& blocking_call) {
  std::atomic<bool> returned{false};
  std::thread t([&] {
    blocking_call();
    returned = true;
  });
  // Gives the thread time to enter the call. If it has returned by then, the test would prove
  // nothing about waking it.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(returned) << "the call did not block";
  socket.Shutdown();
  // Hangs here if Shutdown does not wake the call.
  t.join();
  EXPECT_TRUE(returned);
  const int64_t start = MonotonicMillis();
  // Runs on this thread now, after the shutdown, so it must come back without anyone to wake it.
  blocking_call();
  EXPECT_LT(MonotonicMillis() - start, 5000) << "a call after Shutdown blocked";
}

TEST(SocketShutdownTest, EndsBlockedReceive) {
  Socket a, b;
  ASSERT_TRUE(SocketPair(&a, &b));
  char byte;
  // End of stream (0) and an error (negative) both count as ended; a received byte does not.
  ExpectShutdownEnds(a, [&] { EXPECT_LE(a.Receive(&byte, 1), 0); });
}

// The peer never reads: sends block once both buffers are full.
TEST(SocketShutdownTest, EndsBlockedSend) {
  Socket a, b;
  ASSERT_TRUE(SocketPair(&a, &b));
  const std::string chunk(64 * 1024, 's');
  ExpectShutdownEnds(a, [&] {
    // Goes on until a send stops accepting bytes. On the second run, after Shutdown, the first
    // send should already end it.
    while (a.Send(chunk.data(), chunk.size()) > 0) {
    }
  });
}

TEST(SocketShutdownTest, EndsBlockedAccept) {
  Socket listener = Listener(AddressFamily::kIPv4, SocketAddress::FromIpv4(kLoopback, 0));
  ExpectShutdownEnds(listener, [&] { EXPECT_FALSE(listener.Accept()); });
}

TEST(SocketShutdownTest, EndsBlockedReceiveFrom) {
  Socket s = BoundDatagram();
  char buffer[16];
  ExpectShutdownEnds(s, [&] { EXPECT_LE(s.ReceiveFrom(buffer, sizeof buffer, nullptr), 0); });
}

TEST(SocketShutdownTest, EndsWaitReadable) {
  Socket s = BoundDatagram();
  // With no time limit given, 0 would mean a timeout that cannot have happened; any other result
  // will do.
  ExpectShutdownEnds(s, [&] { EXPECT_NE(s.WaitReadable(-1), 0); });
}

// Many rounds of a shut down racing the start of the call it must end.
TEST(SocketShutdownTest, RacingTheCallStillEndsIt) {
  for (int round = 0; round < 50; ++round) {
    Socket a, b;
    ASSERT_TRUE(SocketPair(&a, &b));
    std::thread t([&] {
      char byte;
      a.Receive(&byte, 1);
    });
    // There is no pause before this, so it may come before, during or after the start of Receive.
    // A wake-up lost in that gap would leave the join hanging.
    a.Shutdown();
    t.join();
  }
}

TEST(SocketTest, StreamRoundTripAndPeerClose) {
  Socket a, b;
  ASSERT_TRUE(SocketPair(&a, &b));
  EXPECT_TRUE(a.SetNoDelay(true));
  EXPECT_EQ(a.Send("hello", 5), 5);
  char buffer[8] = {};
  EXPECT_EQ(b.Receive(buffer, sizeof buffer), 5);
  EXPECT_EQ(std::string(buffer, 5), "hello");
  // The port one end sees as its peer is the other end's own, so the two are really joined.
  EXPECT_EQ(a.PeerAddress()->port(), b.LocalAddress()->port());
  a.Close();
  EXPECT_EQ(b.Receive(buffer, sizeof buffer), 0);
}

TEST(SocketTest, ReceiveTimeoutEndsTheWait) {
  Socket a, b;
  ASSERT_TRUE(SocketPair(&a, &b));
  ASSERT_TRUE(b.SetReceiveTimeout(200));
  char byte;
  const int64_t start = MonotonicMillis();
  EXPECT_EQ(b.Receive(&byte, 1), -1);
  // The limit is 200 ms; the lower bound leaves 50 ms for coarse timers and clocks.
  EXPECT_GE(MonotonicMillis() - start, 150);
  EXPECT_EQ(b.WaitReadable(10), 0);
  EXPECT_EQ(a.Send("x", 1), 1);
  EXPECT_EQ(b.WaitReadable(5000), 1);
}

TEST(SocketTest, ConnectWithinReachesListenerAndFailsOnClosedPort) {
  Socket listener = Listener(AddressFamily::kIPv4, SocketAddress::FromIpv4(kLoopback, 0));
  // Copied while the listener is open, as the address is used again after it is closed.
  const SocketAddress open = *listener.LocalAddress();
  Socket client = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  ASSERT_TRUE(client.ConnectWithin(open, 5000));
  Socket served = listener.Accept();
  ASSERT_TRUE(served);
  // Blocking again afterwards: a receive waits for the data.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    served.Send("y", 1);
  });
  char byte = 0;
  EXPECT_EQ(client.Receive(&byte, 1), 1);
  EXPECT_EQ(byte, 'y');
  later.join();

  // With nobody listening on that port, the same address must now refuse the connection.
  listener.Close();
  Socket refused = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  EXPECT_FALSE(refused.ConnectWithin(open, 5000));
}

// What TCP tells about a connection: bytes each way and acknowledged, and the round trip; a
// socket that is not connected tells nothing.
TEST(SocketTest, TcpStatsCountBytesBothWays) {
  Socket unconnected = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  EXPECT_FALSE(ReadTcpStats(unconnected));
  Socket a, b;
  ASSERT_TRUE(SocketPair(&a, &b));
  // A baseline, since the counter of acknowledged bytes need not start at 0; later checks look at
  // the growth by 100.
  const auto before = ReadTcpStats(a);
  if (!before) GTEST_SKIP() << "this system does not tell about TCP connections";
  const char bytes[100] = {};
  ASSERT_EQ(a.Send(bytes, sizeof bytes), 100);
  char got[100];
  size_t have = 0;
  // A stream may deliver the 100 bytes in several pieces.
  while (have < sizeof got) {
    const long n = b.Receive(got + have, sizeof got - have);
    ASSERT_GT(n, 0);
    have += static_cast<size_t>(n);
  }
  std::optional<TcpStats> sender, receiver;
  const int64_t give_up = MonotonicMillis() + 5000;
  // Acknowledgements arrive some time after the data was read, so the counters are polled until
  // they show all 100 bytes, or for 5 s at most.
  do {
    sender = ReadTcpStats(a);
    receiver = ReadTcpStats(b);
  } while (sender && sender->bytes_acked < before->bytes_acked + 100 &&
           MonotonicMillis() < give_up);
  ASSERT_TRUE(sender && receiver);
  EXPECT_EQ(sender->bytes_acked, before->bytes_acked + 100);
  EXPECT_FALSE(sender->unacked);
  EXPECT_EQ(receiver->bytes_received, 100u);
  EXPECT_EQ(sender->bytes_received, 0u);
  EXPECT_GT(sender->round_trip_us, 0);
  EXPECT_LT(sender->round_trip_us, 1000000);
}

TEST(SocketTest, DualStackListenerTakesIpv4Clients) {
  Socket listener = Listener(AddressFamily::kIPv6, *SocketAddress::FromIp("::", 0));
  const uint16_t port = listener.LocalAddress()->port();
  Socket client = Socket::Create(AddressFamily::kIPv4, SocketType::kStream);
  ASSERT_TRUE(client.Connect(SocketAddress::FromIpv4(kLoopback, port)));
  SocketAddress peer;
  Socket served = listener.Accept(&peer);
  ASSERT_TRUE(served);
  EXPECT_EQ(peer.Ipv4(), kLoopback);
  EXPECT_EQ(peer.Ip(), "127.0.0.1");
}

TEST(SocketTest, TruncatedDatagramReportsItsLengthAsLarger) {
  Socket receiver = BoundDatagram();
  Socket sender = BoundDatagram();
  const SocketAddress to = *receiver.LocalAddress();
  const std::string big(100, 'b');
  ASSERT_TRUE(sender.SendTo(big.data(), big.size(), to));
  ASSERT_TRUE(sender.SendTo("ok", 2, to));
  char buffer[10];
  SocketAddress from;
  size_t full = 0;
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, &from, &full), 10);
  // Just "larger than the buffer" is required, not 100, because Windows reports the truncation
  // without the true length.
  EXPECT_GT(full, sizeof buffer);
  EXPECT_EQ(std::string(buffer, 10), big.substr(0, 10));
  EXPECT_EQ(from.port(), sender.LocalAddress()->port());
  // The 90 bytes that did not fit are gone; the next receive starts at the next datagram.
  EXPECT_EQ(receiver.ReceiveFrom(buffer, sizeof buffer, &from, &full), 2);
  EXPECT_EQ(full, 2u);
}

TEST(SocketTest, DatagramToAClosedPortLeavesTheSocketUsable) {
  Socket receiver = BoundDatagram();
  Socket closed = BoundDatagram();
  const SocketAddress gone = *closed.LocalAddress();
  closed.Close();
  Socket sender = BoundDatagram();
  // The result is ignored: what matters is the error this may leave behind. On Windows, the reply
  // from a closed port can make a later receive fail.
  sender.SendTo("lost", 4, gone);
  ASSERT_TRUE(receiver.SendTo("back", 4, *sender.LocalAddress()));
  ASSERT_TRUE(sender.SetReceiveTimeout(5000));
  char buffer[8];
  // Must yield the 4 bytes of "back", not an error left by the lost datagram.
  EXPECT_EQ(sender.ReceiveFrom(buffer, sizeof buffer, nullptr), 4);
}

TEST(SocketAddressTest, TextForms) {
  // One byte per number: 192 is C0, 0 is 00, 2 is 02 and 1 is 01.
  EXPECT_EQ(SocketAddress::FromIp("192.0.2.1", 80)->Ipv4(), 0xC0000201u);
  EXPECT_EQ(SocketAddress::FromIp("::ffff:192.0.2.1", 80)->Ip(), "192.0.2.1");
  EXPECT_EQ(SocketAddress::FromIp("fe80::1", 9)->Ip(), "fe80::1");
  // Takes numeric addresses and looks up no names.
  EXPECT_FALSE(SocketAddress::FromIp("example", 1));
  EXPECT_EQ(ParseIpv4("10.1.2.3"), 0x0A010203u);
  EXPECT_FALSE(ParseIpv4("10.1.2"));
  bool ok = false;
  const auto found = Resolve("127.0.0.1", 5, SocketType::kStream, AddressFamily::kIPv4, &ok);
  ASSERT_TRUE(ok);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].Ipv4(), kLoopback);
  EXPECT_EQ(found[0].port(), 5);
}

}  // namespace
}  // namespace platform
