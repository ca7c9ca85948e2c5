// PCP and NAT-PMP against the real router daemon: mapping, renewal, removal and the order in
// which the methods are tried, checked in the router's own nftables rules.
#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <thread>

#include "tests/upnp/router_network.h"

namespace reach {
namespace {

using ::testing::HasSubstr;
using testing::RouterConfig;
using Clock = std::chrono::steady_clock;

class PortControlRouter : public testing::RouterNetwork {
 protected:
  void SetUp() override {}  // each test builds the router it needs

  static RouterConfig Config(bool upnp, bool natpmp) {
    RouterConfig config;
    config.upnp = upnp;
    config.natpmp = natpmp;
    config.min_lifetime = 2;  // lets the tests ask for lifetimes of seconds
    return config;
  }

  // A rule of the daemon lets port through (to the PC's IPv4 address, or to the IPv6 address
  // the daemon writes as 0x2a02...).
  bool Forwards(int port, const std::string& to = "0xc0a84d0a") {
    const std::string rules = Rules();
    const std::string dport = "dport " + std::to_string(port) + " ";
    for (size_t at = rules.find(dport); at != std::string::npos; at = rules.find(dport, at + 1)) {
      const size_t end = rules.find('\n', at);
      if (rules.substr(at, end - at).find(to) != std::string::npos) return true;
    }
    return false;
  }

  // Waits up to limit for the rule of port to be there (or gone); true when it came to be.
  bool AwaitRule(int port, bool present, std::chrono::seconds limit,
                 const std::string& to = "0xc0a84d0a") {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      if (Forwards(port, to) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return Forwards(port, to) == present;
  }

  static long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  }
};

TEST_F(PortControlRouter, WithUpnpOffEachMethodMapsRenewsAndRemoves) {
  Start(Config(false, true));
  // The daemon lets a mapping lapse when nobody renews it: the check below has teeth.
  const auto once =
      Netcheck({"router-map", "--port", "4300", "--method", "pcp", "--lifetime", "3"});
  EXPECT_EQ(once.code, 0) << once.text;
  EXPECT_TRUE(Forwards(4300));
  EXPECT_TRUE(AwaitRule(4300, false, std::chrono::seconds(20))) << Rules();

  struct Case {
    const char* method;
    const char* shown;
    int port;
  };
  for (const Case& c :
       {Case{"auto", "PCP", 4301}, Case{"pcp", "PCP", 4302}, Case{"natpmp", "NAT-PMP", 4303}}) {
    SCOPED_TRACE(c.method);
    const std::string port = std::to_string(c.port);
    // Held for 10 s with a lifetime of 4 s, so it lives past its first lifetime only renewed.
    auto held = std::async(std::launch::async, [&] {
      return Netcheck(
          {"router-map", "--port", port, "--method", c.method, "--lifetime", "4", "--hold", "10"},
          "held.txt");
    });
    ASSERT_TRUE(AwaitRule(c.port, true, std::chrono::seconds(15))) << Log();
    const auto opened = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(7));
    EXPECT_TRUE(Forwards(c.port)) << "not renewed after " << MsSince(opened) << " ms\n" << Log();
    const auto out = held.get();
    EXPECT_EQ(out.code, 0) << out.text;
    EXPECT_EQ(out.text, "opened yes\nexternal address 11.0.0.2\nmethod " + std::string(c.shown) +
                            "\nlifetime 4\nPort " + port +
                            " is open on your router: friends anywhere can join with this "
                            "code.\nremoved\n");
    EXPECT_FALSE(Forwards(c.port)) << "removal by " << c.shown << " left the rule";
  }
}

TEST_F(PortControlRouter, Ipv6FirewallIsOpenedRenewedAndClosedByPcp) {
  RouterConfig config = Config(false, true);
  config.ipv6 = true;
  Start(config);
  const std::string pc6 = "0x2a020077000000000000000000000010";
  auto held = std::async(std::launch::async, [&] {
    return Netcheck({"router-map", "--port", "4400", "--lifetime", "6", "--hold", "11"},
                    "held.txt");
  });
  ASSERT_TRUE(AwaitRule(4400, true, std::chrono::seconds(15), pc6)) << Rules() << Log();
  EXPECT_TRUE(Forwards(4400)) << "the IPv4 mapping is made too";
  std::this_thread::sleep_for(std::chrono::seconds(8));  // past the first lifetime
  EXPECT_TRUE(Forwards(4400, pc6)) << "not renewed\n" << Log();
  const auto out = held.get();
  EXPECT_EQ(out.code, 0) << out.text;
  EXPECT_EQ(out.text,
            "opened yes\nexternal address 11.0.0.2\nmethod PCP\nlifetime 6\n"
            "ipv6 address 2a02:77::10\nipv6 opened yes\n"
            "Port 4400 is open on your router: friends anywhere can join with this code.\n"
            "removed\n");
  EXPECT_FALSE(Forwards(4400));
  // This daemon refuses to delete a pinhole it has renewed; the removal then shortens its
  // lifetime to the least the daemon grants (2 s here) instead of the 6 s it has left.
  const auto removed = Clock::now();
  EXPECT_TRUE(AwaitRule(4400, false, std::chrono::seconds(15), pc6)) << Rules() << Log();
  std::printf("IPv6 pinhole gone %lld ms after the removal\n", MsSince(removed));
}

TEST_F(PortControlRouter, NatPmpAnswersWhenPcpIsSilent) {
  Start(Config(false, true));
  Silence("pcp");
  const auto start = Clock::now();
  const auto map = Netcheck({"router-map", "--port", "4310"});
  std::printf("router-map with PCP silent took %lld ms\n", MsSince(start));
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_THAT(map.text, HasSubstr("opened yes\nexternal address 11.0.0.2\nmethod NAT-PMP\n"));
  EXPECT_TRUE(Forwards(4310));
}

TEST_F(PortControlRouter, WithoutOpenNatPmpGivesTheAddress) {
  Start(Config(false, true));
  const auto map = Netcheck({"router-map", "--port", "4320", "--no-open"});
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_THAT(map.text, HasSubstr("opened no\nexternal address 11.0.0.2\nmethod NAT-PMP\n"));
  EXPECT_FALSE(Forwards(4320));
}

TEST_F(PortControlRouter, UpnpStaysFirstWhenTheRouterSpeaksAll) {
  Start(Config(true, true));
  const auto map = Netcheck({"router-map", "--port", "4330"});
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_THAT(map.text, HasSubstr("opened yes\nexternal address 11.0.0.2\nmethod UPnP\n"));
  EXPECT_THAT(Mappings(), HasSubstr("TCP  4330->192.168.77.10:4330  'Quintora online'"));
}

TEST_F(PortControlRouter, RouterAnsweringNothingIsReportedAsNoAnswer) {
  // Without a daemon the router's system turns the requests away (ICMP); behind a firewall
  // that drops them the retries run out.
  Start(Config(false, false));
  for (const bool dropped : {false, true}) {
    if (dropped) Silence("all");
    for (const char* method : {"auto", "pcp", "natpmp"}) {
      SCOPED_TRACE(std::string(method) + (dropped ? " dropped" : " turned away"));
      const auto start = Clock::now();
      const auto map = Netcheck({"router-map", "--port", "4340", "--method", method});
      std::printf("router-map --method %s, requests %s: %lld ms\n", method,
                  dropped ? "dropped" : "turned away", MsSince(start));
      EXPECT_EQ(map.code, 1);
      EXPECT_EQ(map.text,
                "opened no\nexternal address \nmethod none\n"
                "message Your router didn't answer (UPnP may be turned off in its settings).\n"
                "Your router didn't answer (UPnP may be turned off in its settings). For friends "
                "over the internet, forward TCP port 4340 to 192.168.77.10 on your router and "
                "send them your public IP address.\n");
    }
  }
}

}  // namespace
}  // namespace reach
