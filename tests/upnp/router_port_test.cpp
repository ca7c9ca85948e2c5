// The mapping job's conversation with a scripted router on loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "reach/upnp/router_lane.h"
#include "reach/upnp/router_port.h"
#include "tests/lobby/scripted_server.h"
#include "tests/upnp/scripted_http_server.h"

namespace reach {
namespace {

using testing::ScriptedHttpServer;

// Runs the UPnP mapping job against an HTTP server on loopback that hands out its listed replies
// in order, one for each request. The order of the replies is therefore part of each test: the
// external address, the deletion of an older mapping, then up to two attempts to add the new one.
// The requests the server recorded show which actions were sent and with what arguments. The last
// test leaves HTTP aside and checks that RouterLane counts its jobs and runs them one by one.
const std::string kFault718 =
    "<s:Envelope><s:Body><s:Fault><faultcode>s:Client</faultcode><detail><UPnPError>"
    "<errorCode>718</errorCode><errorDescription>ConflictInMappingEntry</errorDescription>"
    "</UPnPError></detail></s:Fault></s:Body></s:Envelope>";

// Stands in for discovery: with found set and the control path filled in, the job can go straight
// to its requests.
GatewayService At(uint16_t port) {
  GatewayService s;
  s.host = "127.0.0.1";
  s.port = port;
  s.control_path = "/ctl/IPConn";
  s.service_type = "urn:schemas-upnp-org:service:WANIPConnection:1";
  s.found = true;
  return s;
}

std::string Ext(const std::string& address) {
  return ScriptedHttpServer::Reply(200,
                                   "<NewExternalIPAddress>" + address + "</NewExternalIPAddress>");
}

// Cuts the action's name from between the first '#' and the next quote, so a header ending in
// :1#AddPortMapping" gives AddPortMapping. Without a '#' the whole request comes back, since npos
// + 1 wraps to 0, and the comparison fails visibly.
std::string ActionOf(const std::string& request) {
  const size_t at = request.find("#");
  return request.substr(at + 1, request.find('"', at) - at - 1);
}

TEST(MapRouterPort, LeaseZeroRefusedThenADay) {
  // The replies in order: the address, the deletion, a refusal of lease 0, and success for the
  // second attempt, which asks for 86400 s, one day.
  ScriptedHttpServer router({Ext("11.0.0.2"), ScriptedHttpServer::Reply(200, ""),
                             ScriptedHttpServer::Reply(500, kFault718),
                             ScriptedHttpServer::Reply(200, "")});
  const RouterPort r = MapRouterPortOn(At(router.port()), 4000, "192.168.77.10", true);
  EXPECT_TRUE(r.opened);
  EXPECT_EQ(r.external_address, "11.0.0.2");
  EXPECT_EQ(r.message, "");
  const auto requests = router.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(ActionOf(requests[0]), "GetExternalIPAddress");
  EXPECT_EQ(ActionOf(requests[1]), "DeletePortMapping");
  EXPECT_NE(requests[1].find(PortMappingKey(4000) + "</u:DeletePortMapping>"), std::string::npos);
  for (int i : {2, 3}) {
    EXPECT_EQ(ActionOf(requests[i]), "AddPortMapping");
    // The first 17 characters are the method, the control path and the space after it, so a longer
    // path would not match.
    EXPECT_EQ(requests[i].substr(0, 17), "POST /ctl/IPConn ");
  }
  EXPECT_NE(requests[2].find(PortMappingKey(4000) +
                             "<NewInternalPort>4000</NewInternalPort><NewInternalClient>192.168."
                             "77.10</NewInternalClient><NewEnabled>1</NewEnabled>"
                             "<NewPortMappingDescription>Quintora online"
                             "</NewPortMappingDescription><NewLeaseDuration>0"
                             "</NewLeaseDuration></u:AddPortMapping>"),
            std::string::npos);
  EXPECT_NE(requests[3].find("<NewLeaseDuration>86400</NewLeaseDuration></u:AddPortMapping>"),
            std::string::npos);
}

TEST(MapRouterPort, BothAttemptsRefusedGiveTheRouterErrorCode) {
  ScriptedHttpServer router({Ext("11.0.0.2"), ScriptedHttpServer::Reply(200, ""),
                             ScriptedHttpServer::Reply(500, kFault718),
                             ScriptedHttpServer::Reply(500, kFault718)});
  const RouterPort r = MapRouterPortOn(At(router.port()), 27360, "192.168.77.10", true);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(r.external_address, "11.0.0.2");
  EXPECT_EQ(r.message, "Your router refused to open port 27360 (UPnP error 718).");
}

TEST(MapRouterPort, RefusalWithoutAFaultCodeAndNoStaleCode) {
  // The delete's fault must not show up as the add's error when the adds get no reply at all.
  ScriptedHttpServer router({ScriptedHttpServer::Reply(500, kFault718),
                             ScriptedHttpServer::Reply(500, kFault718), "garbage", "garbage"});
  const RouterPort r = MapRouterPortOn(At(router.port()), 5000, "192.168.77.10", true);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(r.external_address, "");
  EXPECT_EQ(r.message, "Your router refused to open port 5000.");
}

TEST(MapRouterPort, WithoutOpenOnlyTheAddressIsAskedFor) {
  ScriptedHttpServer router({Ext("11.0.0.2"), ScriptedHttpServer::Reply(200, "")});
  const RouterPort r = MapRouterPortOn(At(router.port()), 5000, "192.168.77.10", false);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(r.external_address, "11.0.0.2");
  EXPECT_EQ(r.message, "");
  // The second scripted reply stays unused, which leaves room for an unwanted request to be
  // answered and counted.
  ASSERT_EQ(router.requests().size(), 1u);
  EXPECT_EQ(ActionOf(router.requests()[0]), "GetExternalIPAddress");
}

TEST(MapRouterPort, RouterGoneAfterDiscoveryIsARefusalWithoutCode) {
  const RouterPort r =
      MapRouterPortOn(At(netplay::testing::UnusedPort()), 5000, "192.168.77.10", true);
  EXPECT_FALSE(r.opened);
  EXPECT_EQ(r.message, "Your router refused to open port 5000.");
}

TEST(RouterLane, CountsWhileRunningAndRunsOneAtATime) {
  // Shared with the jobs, which may outlive a failed test.
  struct State {
    std::atomic<int> inside{0}, most{0}, finished{0};
    std::atomic<bool> go{false};
  };
  auto state = std::make_shared<State>();
  auto work = [state] {
    const int now = ++state->inside;
    state->most = std::max(state->most.load(), now);
    // Held until the count was read, so that the reading does not race the jobs' end.
    while (!state->go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Keeps each job inside for a while, so that if two ever ran together the second would see a
    // count of 2 and most would show it.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    --state->inside;
    ++state->finished;
  };
  for (int i = 0; i < 4; ++i) RouterLane().Post(work);
  // The running job counts as pending along with the waiting ones, hence 4 and not 3. The lane
  // must be empty when the test starts.
  EXPECT_EQ(RouterLane().Pending(), 4u);
  state->go = true;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The time limit turns a stuck lane into a failure at the assertion below instead of a hang.
  while (RouterLane().Pending() > 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(state->finished, 4) << "the router jobs did not all finish";
  EXPECT_EQ(state->most, 1);
  EXPECT_EQ(RouterLane().Pending(), 0u);  // each had left the count once it ended
}

}  // namespace
}  // namespace reach
