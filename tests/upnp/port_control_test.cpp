// PCP and NAT-PMP messages, and the client's exchanges with a scripted server on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "reach/portmap/lease_renewer.h"
#include "reach/portmap/natpmp_client.h"
#include "reach/portmap/natpmp_message.h"
#include "reach/portmap/pcp_client.h"
#include "reach/portmap/port_mapping.h"
#include "reach/upnp/router_lane.h"
#include "tests/upnp/scripted_port_control_server.h"

namespace reach {
namespace {

using testing::ScriptedPortControlServer;

// Fixed hex strings go through the message encoders and parsers first. The later tests each start
// a ScriptedPortControlServer, whose lambda gets a request and its index and returns the replies
// to send, and then read server.Requests() to see what the client really sent. PcpAnswer builds a
// reply out of the request, so the nonce and internal port match unless a test alters them. The
// tests climb from single exchanges to MapPort, UnmapPort and the lease renewer. The renewer's
// work passes through the shared RouterLane, so the last test drains that lane before it ends.
std::string Hex(const std::string& hex) {
  std::string out;
  // Takes two digits at a time, so "0b" becomes one byte of 11. The bound i + 1 drops an odd last
  // digit and holds for an empty string too.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

// Writes lower-case digits, so the expected strings compared with it must be lower case as well.
std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: where char is signed, a byte such as 0xc0 would be negative and c
  // >> 4 would index before the digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The hex must spell exactly 12 bytes, 24 digits, because the copy takes its length from the
// string and not from the nonce.
PcpNonce NonceOf(const std::string& hex) {
  PcpNonce nonce;
  const std::string bytes = Hex(hex);
  std::copy(bytes.begin(), bytes.end(), nonce.begin());
  return nonce;
}

constexpr char kNonce[] = "7cef46f7032284f9452f60e0";
// What the router daemon answered to a MAP of TCP 4001 for 3 s: external 11.0.0.2:4001.
constexpr char kDaemonPcpAnswer[] =
    "028100000000000300000323000000000000000000000000"
    "7cef46f7032284f9452f60e0060000000fa10fa100000000000000000000ffff0b000002";

// Each expected literal holds one group of fields: the header ending in the lifetime (7200 =
// 0x1c20), client address, nonce, protocol 6 with three reserved bytes, both ports (27360 =
// 0x6ae0) and the suggested address. The test never sets the protocol, so 6 has to come without
// the caller's help.
TEST(PcpMessage, MapRequestBytes) {
  PcpMapRequest r;
  r.lifetime = 7200;
  r.client_address = Ipv4Mapped(0xC0A84D0A);  // 192.168.77.10
  r.nonce = NonceOf(kNonce);
  r.internal_port = 27360;
  r.suggested_external_port = 27360;
  // Zero still gets the ::ffff: prefix, as the last expected literal shows. In PCP that asks for
  // some IPv4 address without preferring one.
  r.suggested_external_address = Ipv4Mapped(0);
  EXPECT_EQ(ToHex(EncodePcpMap(r)),
            "0201000000001c20"
            "00000000000000000000ffffc0a84d0a"
            "7cef46f7032284f9452f60e0"
            "06000000"
            "6ae06ae0"
            "00000000000000000000ffff00000000");
}

TEST(PcpMessage, Answers) {
  struct Case {
    const char* name;
    std::string bytes;
    bool parses;
    uint8_t version, result;
    bool payload;
  };
  const std::string ok = Hex(kDaemonPcpAnswer);
  // The lengths break one rule at a time. The good answer is 60 bytes, a 24-byte header and a
  // 36-byte payload; 56 is a multiple of 4 but too short for a success, 62 is no multiple of 4,
  // and 1104 is one but passes PCP's limit of 1100. An error may stop after its header, and an
  // answer of another version after a few bytes, since the client needs both to see why it failed.
  const Case cases[] = {
      {"daemon's success", ok, true, 2, 0, true},
      {"options after the payload", ok + Hex("8000000400000000"), true, 2, 0, true},
      {"error with the header alone", Hex("028100080000001e00000323") + std::string(12, '\0'), true,
       2, 8, false},
      {"NAT-PMP server's unsupported version", Hex("0081000100000323"), true, 0, 1, false},
      {"another PCP version", Hex("01810006") + std::string(56, '\0'), true, 1, 1, false},
      {"success cut short", ok.substr(0, 56), false, 0, 0, false},
      {"request, not answer", Hex("0201000000001c20") + ok.substr(8), false, 0, 0, false},
      {"PEER answer", Hex("0282") + ok.substr(2), false, 0, 0, false},
      {"length not a multiple of 4", ok + "xx", false, 0, 0, false},
      {"longer than the largest message", ok + std::string(1044, '\0'), false, 0, 0, false},
      {"three bytes", Hex("028100"), false, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<PcpMapAnswer> a = ParsePcpMapAnswer(c.bytes);
    ASSERT_EQ(a.has_value(), c.parses);
    // Rows that must not parse end here, so the zeros in their other columns are never compared.
    if (!a) continue;
    EXPECT_EQ(a->version, c.version);
    EXPECT_EQ(a->result, c.result);
    EXPECT_EQ(a->has_payload, c.payload);
  }
  // The first row has already asserted that these bytes parse, so the optional holds a value.
  const PcpMapAnswer a = *ParsePcpMapAnswer(ok);
  EXPECT_EQ(a.lifetime, 3u);
  EXPECT_EQ(a.epoch, 0x323u);
  EXPECT_EQ(a.nonce, NonceOf(kNonce));
  EXPECT_EQ(a.protocol, kProtocolTcp);
  EXPECT_EQ(a.internal_port, 4001);
  EXPECT_EQ(a.external_port, 4001);
  EXPECT_EQ(MappedIpv4(a.external_address), 0x0B000002u);
  // An address outside ::ffff:0:0/96 has to give nothing, not its last 32 bits read as IPv4.
  EXPECT_EQ(MappedIpv4(*platform::ParseIpv6("2001:db8::1")), std::nullopt);
}

TEST(NatPmpMessage, RequestsAndAnswers) {
  EXPECT_EQ(ToHex(NatPmpAddressRequest()), "0000");
  EXPECT_EQ(ToHex(NatPmpMapTcpRequest(27360, 27360, 7200)), "000200006ae06ae000001c20");
  // With lifetime 0 the external port is written as 0 although 27360 was passed in, which is the
  // form NAT-PMP uses to delete a mapping.
  EXPECT_EQ(ToHex(NatPmpMapTcpRequest(27360, 27360, 0)), "000200006ae0000000000000");

  struct Case {
    const char* name;
    std::string hex;
    bool parses;
    uint8_t opcode;
    uint16_t result;
  };
  // The opcode column holds the second byte without its answer bit, so 0x82 is 2. Successes need
  // their full length, 12 bytes for an address and 16 for a mapping; the cut rows have 11 and 15.
  // A non-zero result is accepted with 4 bytes.
  const Case cases[] = {
      {"daemon's address", "00800000000003230b000002", true, 0, 0},
      {"daemon's mapping", "00820000000003230fa00fa000000004", true, 2, 0},
      {"refusal without the rest", "00820002", true, 2, 2},
      {"PCP-only server", "02810001", true, 1, 1},
      {"address cut short", "00800000000003230b0000", false, 0, 0},
      {"mapping cut short", "00820000000003230fa00fa0000000", false, 0, 0},
      {"request, not answer", "00020000", false, 0, 0},
      {"three bytes", "008000", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<NatPmpAnswer> a = ParseNatPmpAnswer(Hex(c.hex));
    ASSERT_EQ(a.has_value(), c.parses);
    if (!a) continue;
    EXPECT_EQ(a->opcode, c.opcode);
    EXPECT_EQ(a->result, c.result);
  }
  const NatPmpAnswer address = *ParseNatPmpAnswer(Hex("00800000000003230b000002"));
  EXPECT_EQ(address.external_address, 0x0B000002u);
  const NatPmpAnswer map = *ParseNatPmpAnswer(Hex("00820000000003230fa00fa000000004"));
  EXPECT_EQ(map.internal_port, 4000);
  EXPECT_EQ(map.external_port, 4000);
  EXPECT_EQ(map.lifetime, 4u);
}

PortControlTarget Loopback(const ScriptedPortControlServer& server) {
  return {platform::SocketAddress::FromIpv4(0x7F000001, 0), server.address()};
}

// A PCP answer to request with the given result, external port and lifetime.
std::string PcpAnswer(const std::string& request, uint8_t result, uint16_t external_port,
                      uint32_t lifetime) {
  // Starting from the request keeps the version, the nonce at bytes 24 to 35, the protocol and the
  // internal port, which an answer repeats. The request must have the full 60 bytes, since the
  // code below writes at fixed offsets up to 59.
  std::string a = request;
  // Opcode 1 (MAP) with the top bit set, which marks an answer.
  a[1] = static_cast<char>(0x81);
  a[2] = 0;
  a[3] = static_cast<char>(result);
  // Most significant byte first: 7000 is 0x1b58 and becomes 00 00 1b 58.
  for (int i = 0; i < 4; ++i) a[4 + i] = static_cast<char>(lifetime >> (24 - 8 * i));
  // In a request these 16 bytes are the client's address; in an answer they are the epoch and
  // reserved bytes, so the address must not stay there.
  a.replace(8, 16, std::string(16, '\0'));
  a[42] = static_cast<char>(external_port >> 8);
  a[43] = static_cast<char>(external_port);
  a.replace(44, 16, std::string(reinterpret_cast<const char*>(Ipv4Mapped(0x0B000002).data()), 16));
  return a;
}

TEST(PcpClient, TakesTheAnswerToItsOwnNonceAndReadsIt) {
  ScriptedPortControlServer server([](const std::string& request, int) {
    // Carries its own port and lifetime, so a client that took it would report 9999 and 60 instead
    // of 27360 and 7000. It is sent first, so the client has to go on listening after it.
    std::string stray = PcpAnswer(request, 0, 9999, 60);
    stray[24] ^= 1;  // another client's nonce
    return std::vector<std::string>{stray, PcpAnswer(request, 0, 27360, 7000)};
  });
  const PcpNonce nonce = NonceOf(kNonce);
  const PortControlOutcome o = PcpMap(Loopback(server), 27360, 7200, nonce);
  EXPECT_EQ(o.end, PortControlEnd::kDone);
  EXPECT_EQ(o.external_port, 27360);
  EXPECT_EQ(o.lifetime, 7000u);
  EXPECT_EQ(o.external_address, "11.0.0.2");
  const auto requests = server.Requests();
  // One request only: the stray answer must not make the client send again.
  ASSERT_EQ(requests.size(), 1u);
  PcpMapRequest expected;
  expected.lifetime = 7200;
  expected.client_address = Ipv4Mapped(0x7F000001);
  expected.nonce = nonce;
  expected.internal_port = expected.suggested_external_port = 27360;
  expected.suggested_external_address = Ipv4Mapped(0);
  EXPECT_EQ(ToHex(requests[0]), ToHex(EncodePcpMap(expected)));
}

TEST(PcpClient, HowTheServerEndsTheExchange) {
  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const std::string&)> reply;
    PortControlEnd end;
    int code;
  };
  // Both "unsupported" rows expect code 0 although the server sent result 1, because result_code
  // is filled for refusals only in this table. The last row cuts the answer to its 24-byte header,
  // and its result 8 must still come through.
  const Case cases[] = {
      {"NAT-PMP server",
       [](const std::string&) { return std::vector<std::string>{Hex("0081000100000323")}; },
       PortControlEnd::kUnsupported, 0},
      {"PCP version error",
       [](const std::string& r) { return std::vector<std::string>{PcpAnswer(r, 1, 0, 0)}; },
       PortControlEnd::kUnsupported, 0},
      {"not authorised",
       [](const std::string& r) { return std::vector<std::string>{PcpAnswer(r, 2, 0, 0)}; },
       PortControlEnd::kRefused, 2},
      {"error header alone",
       [](const std::string& r) {
         return std::vector<std::string>{PcpAnswer(r, 8, 0, 30).substr(0, 24)};
       },
       PortControlEnd::kRefused, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing c by reference is sound because the server is destroyed at the end of each pass,
    // before c changes.
    ScriptedPortControlServer server(
        [&c](const std::string& request, int) { return c.reply(request); });
    const PortControlOutcome o = PcpMap(Loopback(server), 4000, 7200, NonceOf(kNonce));
    EXPECT_EQ(o.end, c.end);
    EXPECT_EQ(o.result_code, c.code);
  }
}

TEST(NatPmpClient, SendsAgainUntilAnsweredAndStopsAtOnceWhenNothingListens) {
  // Silent to the first two sends, as a router still starting up.
  ScriptedPortControlServer server([](const std::string&, int index) {
    // The index counts requests from 0, so sends 0 and 1 get nothing and the third is answered,
    // which gives the 3 requests expected below.
    if (index < 2) return std::vector<std::string>{};
    return std::vector<std::string>{Hex("00800000000003230b000002")};
  });
  const PortControlOutcome o = NatPmpExternalAddress(Loopback(server));
  EXPECT_EQ(o.end, PortControlEnd::kDone);
  EXPECT_EQ(o.external_address, "11.0.0.2");
  EXPECT_EQ(server.Requests().size(), 3u);

  // A port nobody listens on: the system's "unreachable" ends the exchange.
  platform::SocketAddress closed;
  {
    // Lives only inside this block: its destruction frees the port, and the address kept in closed
    // then has no listener.
    ScriptedPortControlServer gone(
        [](const std::string&, int) { return std::vector<std::string>{}; });
    closed = gone.address();
  }
  const auto start = std::chrono::steady_clock::now();
  const PortControlOutcome none =
      NatPmpExternalAddress({platform::SocketAddress::FromIpv4(0x7F000001, 0), closed});
  EXPECT_EQ(none.end, PortControlEnd::kNoAnswer);
  // The elapsed time is printed for the reader and not checked, so a slow machine cannot fail the
  // test.
  std::printf("no listener: %lld ms\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - start)
                                         .count()));
}

// Names both the method and the server, so the exchange goes to the scripted server and not to a
// real router.
RouterPort MapAt(const ScriptedPortControlServer& server, uint16_t port, MethodChoice method) {
  PortMapRequest request;
  request.port = port;
  request.internal_address = "127.0.0.1";
  request.method = method;
  request.port_control_server = server.address();
  return MapPort(request);
}

TEST(MapPort, OutsidePortOtherThanAskedIsRefusedAndGivenBack) {
  ScriptedPortControlServer server([](const std::string& request, int) {
    return std::vector<std::string>{PcpAnswer(request, 0, 5000, 7200)};
  });
  const RouterPort result = MapAt(server, 27360, MethodChoice::kPcp);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.failure, RouterFailure::kRefused);
  EXPECT_EQ(result.message, "Your router refused to open port 27360 (it offered port 5000).");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Bytes 4 to 7 are the lifetime, and PCP deletes a mapping when it is 0. The nonce checked next
  // has to match because PCP ties a mapping to the nonce that made it.
  EXPECT_EQ(ToHex(requests[1].substr(4, 4)), "00000000") << "the offered mapping is deleted";
  EXPECT_EQ(requests[1].substr(24, 12), requests[0].substr(24, 12)) << "with the same nonce";
}

TEST(MapPort, NatPmpRefusalNamesItsCode) {
  ScriptedPortControlServer server([](const std::string& request, int) {
    // Byte 1 is the opcode: 0 asks for the address, 2 for a mapping. The address succeeds and the
    // mapping gets result 2, so the result must keep the address it learned before the refusal.
    if (request[1] == 0) return std::vector<std::string>{Hex("00800000000003230b000002")};
    return std::vector<std::string>{Hex("00820002000003230fa00fa000000000")};
  });
  const RouterPort result = MapAt(server, 4000, MethodChoice::kNatPmp);
  EXPECT_FALSE(result.opened);
  EXPECT_EQ(result.external_address, "11.0.0.2");
  EXPECT_EQ(result.message, "Your router refused to open port 4000 (NAT-PMP error 2).");
}

TEST(MapPort, RemovalTheServerRefusesShortensTheLifetime) {
  // Maps, then refuses the deletion as some servers do after a renewal.
  ScriptedPortControlServer server([](const std::string& request, int index) {
    // Index 1 is the deletion and gets result 2; the first mapping and the request that follows
    // the deletion succeed.
    return std::vector<std::string>{PcpAnswer(request, index == 1 ? 2 : 0, 4000, 7200)};
  });
  const RouterPort mapping = MapAt(server, 4000, MethodChoice::kPcp);
  ASSERT_TRUE(mapping.opened);
  EXPECT_EQ(mapping.method, MappingMethod::kPcp);
  UnmapPort(mapping, 4000, "127.0.0.1");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(ToHex(requests[1].substr(4, 4)), "00000000");
  // After the refused deletion the same mapping is asked for with a lifetime of 1 second, so it
  // soon runs out by itself.
  EXPECT_EQ(ToHex(requests[2].substr(4, 4)), "00000001");
  EXPECT_EQ(requests[2].substr(24, 12), requests[0].substr(24, 12));
}

// Fills in an open mapping by hand without asking the server, so each request the server records
// comes from the renewer.
RouterPort PcpMapping(const ScriptedPortControlServer& server, uint32_t lifetime) {
  RouterPort mapping;
  mapping.opened = true;
  mapping.method = MappingMethod::kPcp;
  mapping.lifetime = lifetime;
  mapping.port_control_server = server.address();
  mapping.nonce = NonceOf(kNonce);
  return mapping;
}

TEST(LeaseRenewer, RenewsAtHalfTheLifetimeWithTheSameNonce) {
  ScriptedPortControlServer server([](const std::string& request, int) {
    return std::vector<std::string>{PcpAnswer(request, 0, 4000, 2)};
  });
  auto renewer = StartLeaseRenewer(PcpMapping(server, 2), 4000, "127.0.0.1");
  ASSERT_TRUE(renewer);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // With a lifetime of 2 s the renewals fall due after about 1 s and 2 s. Polling ends as soon as
  // both are in, and the 20 s limit keeps a broken renewer from hanging the test.
  while (server.Requests().size() < 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  renewer.reset();
  const auto requests = server.Requests();
  ASSERT_GE(requests.size(), 2u);
  for (const std::string& r : requests) {
    EXPECT_EQ(ToHex(r.substr(24, 12)), kNonce);
    EXPECT_EQ(ToHex(r.substr(4, 4)), "00000002");
  }
  // A default RouterPort is not opened, and the renewer comes back empty.
  EXPECT_FALSE(StartLeaseRenewer(RouterPort{}, 4000, "127.0.0.1")) << "nothing to renew";
}

TEST(LeaseRenewer, EndsWhileARemovalHoldsTheRouterLane) {
  ScriptedPortControlServer server([](const std::string& request, int) {
    return std::vector<std::string>{PcpAnswer(request, 0, 4000, 2)};
  });
  // Shared with the job, so the flag stays alive whichever of the two ends last.
  auto removal_ends = std::make_shared<std::atomic<bool>>(false);
  // Occupies the lane until the flag is set. The lane runs one job at a time, so a renewal posted
  // meanwhile can only queue.
  RouterLane().Post([removal_ends] {
    while (!*removal_ends) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  auto renewer = StartLeaseRenewer(PcpMapping(server, 2), 4000, "127.0.0.1");
  // Past the renewal time, so the renewal waits behind the removal.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  renewer->RequestStop();
  // The flag is still false here, so this must return without waiting for the lane; waiting for
  // the queued renewal would never end.
  renewer.reset();  // a deadlock here shows as a hang
  EXPECT_TRUE(server.Requests().empty());
  *removal_ends = true;
  while (RouterLane().Pending() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The lane is empty by now, so the queued renewal has had its turn and must have sent nothing.
  EXPECT_TRUE(server.Requests().empty()) << "a stopped renewer's job renews nothing";
}

}  // namespace
}  // namespace reach
