// The lobby screen's choices: who may start, seat colours, titles and the invitation panel.
#include <gtest/gtest.h>

#include "launcher/lobby_screen/lobby_view.h"
#include "netplay/lobby/join_code.h"
#include "netplay/lobby/join_target.h"

namespace launcher {
namespace {

// Turns hand-made lobby states and invitation inputs into text, colours and yes/no answers, with
// no window, socket or router involved. Lobby() always seats the host in seat 0 and adds joiners
// as (seat, ready) pairs; Inputs() sets a port, a lobby name and two local addresses, and leaves
// the router, listing and IPv6 parts for each case to fill in. A case changes its own copy, so
// cases share no state and can run in any order. Nearly every sentence is compared whole, so
// rewording one on the screen means changing it here too.
netplay::LobbyState Lobby(std::initializer_list<std::pair<int, bool>> joiners) {
  netplay::LobbyState state;
  state.name = "Ana's game";
  state.seated[0] = true;
  state.player_names[0] = "Ana";
  for (auto [seat, ready] : joiners) {
    state.seated[seat] = true;
    state.ready[seat] = ready;
  }
  return state;
}

TEST(LobbyView, StartConditionLooksAtSeatedJoinersOnly) {
  // With no joiners there is nobody to wait for, so the answer is true.
  EXPECT_TRUE(EveryJoinerReady(Lobby({})));
  EXPECT_TRUE(EveryJoinerReady(Lobby({{1, true}, {3, true}})));
  EXPECT_FALSE(EveryJoinerReady(Lobby({{1, true}, {2, false}})));
  netplay::LobbyState leftover = Lobby({{1, true}});
  leftover.ready[2] = false;  // an open seat's flag does not count
  leftover.ready[0] = false;  // nor does the host's
  EXPECT_TRUE(EveryJoinerReady(leftover));
}

TEST(LobbyView, ChatNamesTakeTheirSeatsColour) {
  EXPECT_EQ(SeatColour(0), (Colour{0.83f, 0.18f, 0.18f, 1}));
  EXPECT_EQ(SeatColour(2), (Colour{0.18f, 0.49f, 0.20f, 1}));  // green
  EXPECT_EQ(SeatColour(3), (Colour{0.85f, 0.58f, 0.05f, 1}));
  // A seat past the first four still gets a colour: seat 5 takes that of seat 1, four seats back.
  EXPECT_EQ(SeatColour(5), SeatColour(1));
}

TEST(LobbyView, TitleAndSubtitles) {
  netplay::LobbyState state = Lobby({});
  EXPECT_EQ(LobbyTitle(state), "Ana's game");
  EXPECT_EQ(LobbySubtitle(state, true),
            "Your lobby is open. Start the game when everyone is ready.");
  EXPECT_EQ(LobbySubtitle(state, false),
            "Hosted by Ana. The host starts the game when everyone is ready.");
  // An empty name would leave the screen without a heading, so a fixed word takes its place.
  state.name.clear();
  EXPECT_EQ(LobbyTitle(state), "Lobby");
}

// The cases below spell out this port, this name and the first address in their expected text, so
// they change together.
InvitationInputs Inputs() {
  InvitationInputs in;
  in.port = 27360;
  in.lobby_name = "Ana's game";
  in.local_addresses = {"192.168.1.20", "10.0.0.5"};
  return in;
}

TEST(LobbyView, RouterRunningNoListingAndTheNetworkLine) {
  InvitationInputs in = Inputs();
  in.router_job_running = true;
  const Invitation out = InviteFriends(in);
  // A code is made from a public address and the port; while the router job runs, no address is
  // known yet.
  EXPECT_EQ(out.join_code, "");
  EXPECT_EQ(out.router_line, "Asking your router to open port 27360...");
  EXPECT_EQ(out.listing_line, "");
  EXPECT_EQ(out.network_line,
            "On your network, friends see \"Ana's game\" in their Join list (or use "
            "192.168.1.20).");
  in.local_addresses.clear();
  EXPECT_EQ(InviteFriends(in).network_line, "");
}

TEST(LobbyView, SharedAddressSpaceGivesNoCodeAndTheOtherRouterLine) {
  InvitationInputs in = Inputs();
  in.router_result = reach::RouterPort{true, "100.64.12.34", ""};
  Invitation out = InviteFriends(in);
  EXPECT_EQ(out.join_code, "");
  EXPECT_NE(out.router_line.find("sits behind another router"), std::string::npos);
  // A public address from the listing gives the code; the router line stays.
  in.announcer = reach::AnnouncerStatus{true, "203.0.113.9", ""};
  out = InviteFriends(in);
  EXPECT_EQ(out.join_code, netplay::MakeJoinCode("203.0.113.9", 27360));
  EXPECT_NE(out.router_line.find("sits behind another router"), std::string::npos);
  EXPECT_EQ(out.listing_line, "Listed in Public games: players who can reach your port can join.");
}

TEST(LobbyView, OpenedWithoutAnAddressSaysThePortIsOpen) {
  InvitationInputs in = Inputs();
  // The port was opened but no external address came back, so the text asks the player to send the
  // address.
  in.router_result = reach::RouterPort{true, "", ""};
  Invitation out = InviteFriends(in);
  EXPECT_EQ(out.join_code, "");
  EXPECT_EQ(out.router_line,
            "Port 27360 is open on your router. Send friends your public IP address to join "
            "with.");
  in.router_result->external_address = "198.51.100.7";
  out = InviteFriends(in);
  EXPECT_EQ(out.join_code, netplay::MakeJoinCode("198.51.100.7", 27360));
  EXPECT_EQ(out.router_line,
            "Port 27360 is open on your router: friends anywhere can join with this code.");
}

TEST(LobbyView, AGlobalIpv6AddressIsOfferedInBrackets) {
  InvitationInputs in = Inputs();
  EXPECT_EQ(InviteFriends(in).ipv6_line, "");
  in.ipv6_address = "2001:db8::10";
  Invitation out = InviteFriends(in);
  // The brackets keep the address's own colons apart from the one before the port.
  EXPECT_EQ(out.ipv6_target, "[2001:db8::10]:27360");
  EXPECT_EQ(out.ipv6_line, "Over IPv6: [2001:db8::10]:27360");
  // What is offered must read back as the same address and port when a friend enters it.
  EXPECT_EQ(netplay::ParseJoinTarget(out.ipv6_target),
            (netplay::JoinTarget{"2001:db8::10", 27360}));
  in.router_result = reach::RouterPort{true, "198.51.100.7", ""};
  in.router_result->method = reach::MappingMethod::kPcp;
  // One entry with default values is enough for the line to mention IPv6.
  in.router_result->ipv6.emplace_back();
  out = InviteFriends(in);
  EXPECT_EQ(out.method_line, "Opened by PCP, also for IPv6.");
  // This flag speaks for IPv4 alone; the IPv6 entry added above stays.
  in.router_result->opened = false;  // IPv4 refused, IPv6 let through
  EXPECT_EQ(InviteFriends(in).method_line, "Opened for IPv6 by PCP.");
  // Here out is still the invitation made before the flag was cleared.
  EXPECT_EQ(out.join_code, netplay::MakeJoinCode("198.51.100.7", 27360)) << "codes stay IPv4";
}

TEST(LobbyView, TheMethodThatOpenedThePortIsNamedBelow) {
  InvitationInputs in = Inputs();
  EXPECT_EQ(InviteFriends(in).method_line, "");
  struct Case {
    std::optional<reach::MappingMethod> method;
    bool opened;
    const char* line;
  };
  // The fourth row has a method but no opened port: the method is named only once it has opened
  // something.
  const Case cases[] = {{reach::MappingMethod::kUpnp, true, "Opened by UPnP."},
                        {reach::MappingMethod::kPcp, true, "Opened by PCP."},
                        {reach::MappingMethod::kNatPmp, true, "Opened by NAT-PMP."},
                        {reach::MappingMethod::kUpnp, false, ""},
                        {std::nullopt, false, ""}};
  for (const Case& c : cases) {
    in.router_result = reach::RouterPort{c.opened, "198.51.100.7", ""};
    in.router_result->method = c.method;
    const Invitation out = InviteFriends(in);
    EXPECT_EQ(out.method_line, c.line);
    // The router line reads the same whichever method opened the port.
    if (c.opened) {
      EXPECT_EQ(out.router_line,
                "Port 27360 is open on your router: friends anywhere can join with this code.");
    }
  }
}

TEST(LobbyView, ListingLineFollowsTheAnnouncer) {
  InvitationInputs in = Inputs();
  // Neither listed nor failed means the listing is still under way; with no announcer at all the
  // line is empty.
  in.announcer = reach::AnnouncerStatus{};
  EXPECT_EQ(InviteFriends(in).listing_line, "Listing the game in Public games...");
  // The error comes without a full stop; the line adds it.
  in.announcer->error = "no node accepted the announcement";
  EXPECT_EQ(InviteFriends(in).listing_line,
            "Couldn't list the game publicly: no node accepted the announcement.");
}

}  // namespace
}  // namespace launcher
