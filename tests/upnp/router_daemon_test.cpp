// The mapping job against a real router daemon, checked with upnpc as the independent client.
#include <gmock/gmock.h>

#include <chrono>

#include "tests/upnp/router_network.h"

namespace reach {
namespace {

using Router = testing::RouterNetwork;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::RouterConfig;

// Runs the netcheck program inside network namespaces against a live miniupnpd and judges it
// twice: by its exit code and text, and by the mapping list that upnpc reads from the router. The
// fixture builds a new network for each test and removes it afterwards, so mappings do not carry
// over. Without root or the needed tools the tests are skipped. Several checks compare the whole
// output, so a change to netcheck's wording has to be made here too.
TEST_F(Router, MapsThePortAndUnmapsItAgain) {
  const auto map = Netcheck({"router-map", "--port", "4000"});
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_EQ(map.text,
            "opened yes\nexternal address 11.0.0.2\nmethod UPnP\nlifetime 0\n"
            "Port 4000 is open on your router: friends anywhere can join with this code.\n");
  EXPECT_THAT(Mappings(), HasSubstr("TCP  4000->192.168.77.10:4000  'Quintora online'"));

  // A separate run of the program, which knows nothing of the first; the port and internal address
  // have to be handed over.
  const auto unmap = Netcheck({"router-unmap", "--port", "4000", "--internal", kPc});
  EXPECT_EQ(unmap.code, 0) << unmap.text;
  EXPECT_THAT(Mappings(), Not(HasSubstr("4000->")));
}

TEST_F(Router, MappingAgainReplacesTheOlderOne) {
  EXPECT_EQ(Netcheck({"router-map", "--port", "4000"}).code, 0);
  EXPECT_EQ(Netcheck({"router-map", "--port", "4000"}).code, 0);
  const std::string list = Mappings();
  EXPECT_THAT(list, HasSubstr("4000->192.168.77.10:4000"));
  // First and last match at the same place means a single entry. Two missing matches would be
  // equal as well, which is why the line before checks that the mapping is there.
  EXPECT_EQ(list.find("4000->"), list.rfind("4000->"));
}

TEST_F(Router, PortHeldByAnotherPcIsRefusedWithTheRouterCode) {
  const auto other = Run("pc2", {"upnpc", "-m", kOtherPc, "-a", kOtherPc, "4100", "4100", "TCP"});
  // The premise of the test: unless the second PC really holds port 4100, a refusal below would
  // prove nothing, so the test stops here.
  ASSERT_THAT(other.text, HasSubstr("is redirected to internal 192.168.77.11:4100"));
  const auto map = Netcheck({"router-map", "--port", "4100", "--internal", kPc});
  EXPECT_EQ(map.code, 1);
  EXPECT_THAT(map.text, HasSubstr("opened no\nexternal address 11.0.0.2\nmethod UPnP\n"
                                  "message Your router refused to open port 4100 (UPnP error "
                                  "718).\n"));
  EXPECT_THAT(map.text, HasSubstr("(UPnP error 718). For friends over the internet, forward TCP "
                                  "port 4100 to 192.168.77.10 on your router.\n"));
  // The other PC keeps its mapping.
  EXPECT_THAT(Mappings(), HasSubstr("4100->192.168.77.11:4100"));
}

TEST_F(Router, WithoutOpenOnlyTheAddressIsLearned) {
  const auto map = Netcheck({"router-map", "--port", "4000", "--no-open"});
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_EQ(map.text,
            "opened no\nexternal address 11.0.0.2\nmethod UPnP\n"
            "For friends over the internet, forward TCP port 4000 to 192.168.77.10 on your "
            "router.\n");
  // The router's own list confirms that nothing was opened, independently of what netcheck
  // printed.
  EXPECT_THAT(Mappings(), Not(HasSubstr("TCP  4000")));
}

TEST_F(Router, StoppedDaemonIsReportedAsNoAnswer) {
  StopDaemon();
  const auto start = std::chrono::steady_clock::now();
  const auto map = Netcheck({"router-map", "--port", "4000"});
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  // Printed for information only; the test sets no limit on the time, beyond the 60 s after which
  // Script gives up.
  std::printf("router-map without a router took %lld ms\n", static_cast<long long>(ms));
  EXPECT_EQ(map.code, 1);
  EXPECT_EQ(map.text,
            "opened no\nexternal address \nmethod none\n"
            "message Your router didn't answer (UPnP may be turned off in its settings).\n"
            "Your router didn't answer (UPnP may be turned off in its settings). For friends over "
            "the internet, forward TCP port 4000 to 192.168.77.10 on your router and send them "
            "your public IP address.\n");
}

TEST_F(Router, RouterThatSwallowsConnectionsEndsInSeconds) {
  // Unlike the stopped daemon, the router is still running here, but its HTTP port stays silent,
  // so the job has to end by its own time limit.
  BlockHttp();
  const auto start = std::chrono::steady_clock::now();
  // Without a connect limit of its own this would wait for the system's connect time-out, and
  // the script's 60 s guard would report a hang.
  const auto map = Netcheck({"router-map", "--port", "4000"});
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  std::printf("router-map with a silent HTTP port took %lld ms\n", static_cast<long long>(ms));
  EXPECT_EQ(map.code, 1);
  EXPECT_THAT(map.text, HasSubstr("message Your router didn't answer"));
}

TEST_F(Router, IgdVersionOneWorksToo) {
  RouterConfig igd_v1;
  igd_v1.igd_v1 = true;
  // SetUp has already built a network with the default router, so this tears it down and builds
  // another.
  Restart(igd_v1);
  const auto description = Netcheck({"http-get", "http://192.168.77.1:5555/rootDesc.xml"});
  // These three checks prove that the daemon really describes itself as version 1 before the
  // mapping is tried; otherwise the test could pass against version 2.
  ASSERT_THAT(description.text, HasSubstr("200\n"));
  ASSERT_THAT(description.text, HasSubstr("urn:schemas-upnp-org:service:WANIPConnection:1"));
  ASSERT_THAT(description.text, Not(HasSubstr("WANIPConnection:2")));
  const auto map = Netcheck({"router-map", "--port", "4200", "--internal", kPc});
  EXPECT_EQ(map.code, 0) << map.text;
  EXPECT_THAT(map.text, HasSubstr("opened yes\nexternal address 11.0.0.2\nmethod UPnP\n"));
  EXPECT_THAT(Mappings(), HasSubstr("TCP  4200->192.168.77.10:4200  'Quintora online'"));
}

}  // namespace
}  // namespace reach
