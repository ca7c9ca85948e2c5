/*
 * Tests a LobbyHost in this process, joined over loopback by real LobbyClients and by RawPeers. A
 * RawPeer sends frames by hand, for input a LobbyClient would not produce or where single frames
 * have to be watched. Changes reach the other side on other threads, so the tests mostly wait with
 * Eventually for an effect and then check whatever must already be true by that point. The later
 * cases cover the ends of a lobby: kicking, closing, and a start that races with joiners who
 * leave, stay or are just being welcomed.
 */
#include "netplay/lobby/lobby_host.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "netplay/lobby/query_lobby.h"
#include "platform/clock.h"
#include "tests/lobby/lobby_test_support.h"
#include "tests/wire/strangers.h"

namespace netplay {
namespace {

using testing::Eventually;
using testing::HasLine;
using testing::Join;
using testing::OpenHost;
using testing::RawPeer;

TEST(LobbyHost, OpensWithTheHostSeatedAndReady) {
  std::string error;
  // Port 0 lets the system choose a free port, which Port() then reports. The 50-letter lobby name
  // is cut to 40, and the empty player name becomes "Player".
  auto host = CreateLobbyHost(0, std::string(50, 'L'), "", &error);
  ASSERT_TRUE(host) << error;
  const LobbyState s = host->GetState();
  EXPECT_EQ(s.name, std::string(40, 'L'));
  EXPECT_TRUE(s.seated[0] && s.ready[0]);
  EXPECT_EQ(s.player_names[0], "Player");
  EXPECT_EQ(s.SeatedCount(), 1);
  EXPECT_NE(host->Port(), 0);
}

TEST(LobbyHost, PortInUseIsOneText) {
  // Has to stay open for the whole test, since it is what occupies the port.
  auto first = OpenHost();
  std::string error;
  EXPECT_FALSE(CreateLobbyHost(first->Port(), "x", "y", &error));
  EXPECT_EQ(error, "could not listen on port " + std::to_string(first->Port()) +
                       " (is another game or lobby using it?)");
}

// The fixture has already joined bo, cy and di, so with the host in seat 0 all four seats are
// taken.
class LobbyHostSeats : public testing::ThreeJoiners {};

TEST_F(LobbyHostSeats, SeatsInOrderRefusesTheFourthAndReusesAFreedSeat) {
  EXPECT_EQ(bo->Seat(), 1);
  EXPECT_EQ(cy->Seat(), 2);
  EXPECT_EQ(di->Seat(), 3);
  std::string error;
  EXPECT_FALSE(Join(*host, "Ed", &error));
  EXPECT_EQ(error, "The lobby is full.");

  cy.reset();
  // The host learns of the departure on its own connection. Without this wait Ed could arrive
  // before the seat is free and be refused.
  ASSERT_TRUE(Eventually([&] { return !host->GetState().seated[2]; }));
  EXPECT_TRUE(Eventually([&] { return HasLine(bo->GetChat(), "Cy left."); }));
  auto ed = Join(*host, "Ed");
  ASSERT_TRUE(ed);
  // Seat 2 is the only free one, so Ed must get Cy's old place while Bo and Di keep theirs.
  EXPECT_EQ(ed->Seat(), 2);
  ASSERT_TRUE(Eventually([&] { return bo->GetState().player_names[2] == "Ed"; }));
  EXPECT_EQ(host->GetState().player_names, (std::array<std::string, 4>{"Ana", "Bo", "Ed", "Di"}));
}

TEST(LobbyHost, HelloNamesAndVersion) {
  auto host = OpenHost();
  {
    RawPeer old(host->Port());
    // A hello with version 2 gets a refusal in words before the connection ends, so that an older
    // or newer game can tell its player why.
    old.Hello(2, "Old");
    Message m = old.Next();
    EXPECT_EQ(m.type, kLobbyRefuse);
    EXPECT_EQ(std::string(m.payload.begin(), m.payload.end()),
              "This lobby is running a different version of the game.");
    EXPECT_TRUE(old.Ended());
  }
  const std::pair<std::string, std::string> names[] = {
      {"", "Player"}, {"li\nne", "li?ne"}, {std::string(40, 'n'), std::string(32, 'n')}};
  // Each peer hangs up at the end of its round, but the host may not have freed its seat when the
  // next one joins. The check therefore uses the seat from the welcome and not a fixed one. Three
  // names fit even if no seat is freed in between.
  for (const auto& [sent, seated] : names) {
    RawPeer peer(host->Port());
    peer.Hello(1, sent);
    Message welcome = peer.Next();
    ASSERT_EQ(welcome.type, kLobbyWelcome);
    ASSERT_EQ(welcome.payload.size(), 1u);
    // Read without waiting: the host must have filled the seat before it sends the welcome.
    EXPECT_EQ(host->GetState().player_names[welcome.payload[0]], seated);
  }
}

TEST(LobbyHost, FirstFramesThatEndTheConnectionWithoutAnAnswer) {
  auto host = OpenHost();
  const std::pair<uint8_t, std::vector<uint8_t>> firsts[] = {
      {kLobbyHello, {1, 0, 0}},  // shorter than a version
      {kLobbyChat, {'h', 'i'}},
      {99, {}},
  };
  for (const auto& [type, payload] : firsts) {
    RawPeer peer(host->Port());
    peer.Send(type, payload);
    EXPECT_TRUE(peer.Ended()) << int{type};
  }
  // Only the host is seated, so none of these connections was given a seat on its way out.
  EXPECT_EQ(host->GetState().SeatedCount(), 1);
}

TEST(LobbyHost, StrangersAreBoundedInNumberSizeAndTime) {
  auto host = OpenHost();
  // Kept outside the callback so that the joiner is still connected when the seats are counted. A
  // client local to the callback would leave as soon as it returned.
  std::unique_ptr<LobbyClient> bo;
  testing::ExpectStrangersBounded(host->Port(),
                                  [&] { return (bo = Join(*host, "Bo")) != nullptr; });
  EXPECT_EQ(host->GetState().SeatedCount(), 2);
}

TEST(LobbyHost, ReadinessIsRelayedToEveryone) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  auto cy = Join(*host, "Cy");
  ASSERT_TRUE(bo && cy);
  bo->SetReady(true);
  EXPECT_TRUE(Eventually([&] { return cy->GetState().ready[1]; }));
  // Needs no wait, because Cy can only have learned of the change from the host.
  EXPECT_TRUE(host->GetState().ready[1]);
  bo->SetReady(false);
  EXPECT_TRUE(Eventually([&] { return !cy->GetState().ready[1]; }));

  // Bo and Cy hold seats 1 and 2, so this peer gets seat 3.
  RawPeer raw(host->Port());
  raw.Hello(1, "Raw");
  ASSERT_EQ(raw.Next().type, kLobbyWelcome);
  raw.Send(kLobbyReady, {1, 1});  // not exactly one byte: ignored
  raw.Send(77, {1});              // unknown type: ignored
  // A value other than 0 counts as ready, not just 1. Frames on one connection arrive in order, so
  // this one taking effect shows that the two before it didn't end the connection.
  raw.Send(kLobbyReady, {5});
  EXPECT_TRUE(Eventually([&] { return host->GetState().ready[3]; }));
}

TEST(LobbyHost, ChatRulesAndRelay) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  auto cy = Join(*host, "Cy");
  ASSERT_TRUE(bo && cy);
  bo->Say(std::string(300, 'x'));
  host->Say("");  // empty: not posted
  RawPeer raw(host->Port());
  raw.Hello(1, "Raw");
  ASSERT_EQ(raw.Next().type, kLobbyWelcome);
  raw.Send(kLobbyChat, {});
  raw.Send(kLobbyChat, {1, 2, 3});
  // Waiting for the raw peer's line before the host speaks fixes the order of the last two lines.
  ASSERT_TRUE(Eventually([&] { return HasLine(host->GetChat(), "???"); }));
  host->Say("last");
  ASSERT_TRUE(Eventually([&] { return HasLine(cy->GetChat(), "last"); }));
  std::vector<ChatLine> chat = host->GetChat();
  std::vector<std::string> said;
  for (const auto& line : chat) {
    if (line.slot >= 0) said.push_back(std::to_string(line.slot) + line.name + ":" + line.text);
  }
  // The 300 x's are cut to 200, and neither empty line shows up, whether it came from the host or
  // from a joiner.
  EXPECT_EQ(said,
            (std::vector<std::string>{"1Bo:" + std::string(200, 'x'), "3Raw:???", "0Ana:last"}));
  const auto cy_chat = cy->GetChat();
  ASSERT_GE(cy_chat.size(), 3u);
  EXPECT_EQ(cy_chat.back().text, "last");
  EXPECT_EQ(cy_chat.back().slot, 0);
}

TEST(LobbyHost, NewJoinerGetsTheLast100LinesThenItsOwnJoinedLine) {
  auto host = OpenHost();
  for (int i = 0; i < 130; ++i) host->Say("line " + std::to_string(i));
  EXPECT_EQ(host->GetChat().size(), 100u);
  auto bo = Join(*host, "Bo");
  ASSERT_TRUE(bo);
  // The joined line comes after the history, so once it is there the history is complete.
  ASSERT_TRUE(Eventually([&] { return HasLine(bo->GetChat(), "Bo joined."); }));
  const std::vector<ChatLine> chat = bo->GetChat();
  ASSERT_EQ(chat.size(), 100u);  // the oldest history line made room for " joined."
  EXPECT_EQ(chat.front().text, "line 31");
  EXPECT_EQ(chat[98].text, "line 129");
  EXPECT_EQ(chat.back().text, "Bo joined.");
  EXPECT_EQ(chat.back().slot, -1);
  EXPECT_EQ(chat.back().name, "");
}

TEST(LobbyHost, KickRemovesOnlyASeatedJoiner) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  auto cy = Join(*host, "Cy");
  ASSERT_TRUE(bo && cy);
  // Neither the host's own seat nor an empty one can be kicked. These two calls come first, so any
  // harm they did would show in the seats checked at the end.
  host->Kick(0);
  host->Kick(3);
  host->Kick(1);
  ASSERT_TRUE(Eventually([&] { return bo->GetStatus() == LobbyStatus::kClosed; }));
  std::string message;
  bo->GetStatus(&message);
  EXPECT_EQ(message, "The host removed you from the lobby.");
  EXPECT_TRUE(Eventually([&] { return HasLine(cy->GetChat(), "Bo left."); }));
  const LobbyState s = host->GetState();
  EXPECT_FALSE(s.seated[1]);
  EXPECT_TRUE(s.seated[0] && s.seated[2]);
  EXPECT_EQ(cy->GetStatus(), LobbyStatus::kInLobby);
}

// A joiner that sends chat but reads nothing fills its connection until the host's writes to it
// block; removing it must still come back, take none of its queued lines, and free its seat.
TEST(LobbyHost, AJoinerThatStopsReadingCannotHoldUpTheHost) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  ASSERT_TRUE(bo);
  RawPeer stuck(host->Port());
  // A small receive buffer fills after little data, so the host's writes to this peer block soon.
  stuck.socket.SetReceiveBufferSize(4096);
  ASSERT_TRUE(stuck.Hello(1, "Stuck"));
  ASSERT_EQ(stuck.Next().type, kLobbyWelcome);
  // Written by the spammer and read by the main thread, hence atomic.
  std::atomic<int> sent{0};
  std::thread spammer([&] {
    const std::string filler(180, 'x');
    for (int n = 0;; ++n) {
      // The number comes first so that last_posted can read it back with stoi. With 180 filler
      // characters the text also stays below the 200 at which chat is cut.
      const std::string text = std::to_string(n) + " " + filler;
      if (!stuck.Send(kLobbyChat, {text.begin(), text.end()})) break;
      sent = n;
    }
  });
  // Once the host's writes to it block, the host stops taking its frames too.
  for (int last = -1; last != sent;) {
    last = sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  // The highest number among the lines posted from seat 2, the stuck peer's, or -1 if there is
  // none in the chat.
  auto last_posted = [&] {
    int most = -1;
    for (const ChatLine& line : host->GetChat()) {
      if (line.slot == 2) most = std::max(most, std::stoi(line.text));
    }
    return most;
  };
  // Must return although a write to this peer is blocked. If it waited for that write, the test
  // would hang here.
  host->Kick(2);
  const int at_kick = last_posted();
  ASSERT_TRUE(Eventually([&] { return HasLine(bo->GetChat(), "Stuck left."); }));
  EXPECT_FALSE(host->GetState().seated[2]);
  // One more line is allowed, since the host may have been in the middle of posting it when the
  // count was taken.
  EXPECT_LE(last_posted(), at_kick + 1) << "lines queued before the removal were posted after it";
  stuck.socket.Shutdown();  // the host reads no more, so the spammer's last write waits for ever
  spammer.join();
  EXPECT_EQ(bo->GetStatus(), LobbyStatus::kInLobby);
}

TEST(LobbyHost, HostClosingTellsJoiners) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  ASSERT_TRUE(bo);
  // Destroying the host is what closes the lobby. Joiners must see it as closed, with a message,
  // and not merely lose their connection.
  host.reset();
  ASSERT_TRUE(Eventually([&] { return bo->GetStatus() == LobbyStatus::kClosed; }));
  std::string message;
  bo->GetStatus(&message);
  EXPECT_EQ(message, "The host closed the lobby.");
}

TEST(LobbyHost, StartWithJoinersThatLeave) {
  auto host = OpenHost();
  auto bo = Join(*host, "Bo");
  auto cy = Join(*host, "Cy");
  ASSERT_TRUE(bo && cy);
  // Each joiner drops its connection as soon as it sees the start, as a launcher does.
  std::thread leaver([&] {
    // The result is not used, because the check that follows reports a timeout as a wrong status.
    Eventually([&] { return bo->GetStatus() == LobbyStatus::kStarting; });
    EXPECT_EQ(bo->GetStatus(), LobbyStatus::kStarting);
    bo.reset();
    Eventually([&] { return cy->GetStatus() == LobbyStatus::kStarting; });
    EXPECT_EQ(cy->GetStatus(), LobbyStatus::kStarting);
    // Bo has already dropped his connection, but once a start is under way departures are expected
    // and must not be announced.
    EXPECT_FALSE(HasLine(cy->GetChat(), "Bo left."));
    cy.reset();
  });
  // Runs beside the leaver thread, because the call waits for joiners to leave. Making them leave
  // only after it returned would test the case of joiners that stay.
  host->StartGame();
  leaver.join();
  EXPECT_FALSE(HasLine(host->GetChat(), "Bo left."));
  EXPECT_FALSE(HasLine(host->GetChat(), "Cy left."));
  EXPECT_FALSE(QueryLobby("127.0.0.1", host->Port(), 500));  // closed
}

// A start that begins while a joiner is still being welcomed (its history on the way) reaches it
// all the same: it was given a seat, so it must not be left to time out as "closed".
TEST(LobbyHost, AStartDuringAWelcomeReachesTheNewJoiner) {
  // Misses are counted and checked after the loop. A fatal assertion while the start thread is
  // running would destroy a joinable std::thread, which ends the whole program.
  int missed = 0;
  // Whether the start falls into the welcome is a matter of timing, so one round proves little.
  // The full history of 100 lines makes the welcome longer and the overlap more likely.
  for (int round = 0; round < 20; ++round) {
    auto host = OpenHost();
    for (int i = 0; i < 100; ++i) host->Say("line " + std::to_string(i));
    RawPeer late(host->Port());
    ASSERT_TRUE(late.Hello(1, "Late"));
    ASSERT_EQ(late.Next().type, kLobbyWelcome);
    std::thread start([&] { host->StartGame(); });
    uint8_t type = 0;
    // Passes over the roster and the history until the start arrives. Type 0 means that no further
    // frame came, which counts as a miss.
    do {
      type = late.Next().type;
    } while (type != 0 && type != kLobbyStart);
    const bool started = type == kLobbyStart;
    late.socket.Shutdown();  // leaves, as a launcher does on the start
    start.join();
    missed += started ? 0 : 1;
  }
  EXPECT_EQ(missed, 0);
}

TEST(LobbyHost, StartWithAJoinerThatStaysRefusesLateJoinersAndClosesAnyway) {
  auto host = OpenHost();
  RawPeer stays(host->Port());
  stays.Hello(1, "Stays");
  ASSERT_EQ(stays.Next().type, kLobbyWelcome);
  ASSERT_EQ(stays.Next().type, kLobbyRoster);
  ASSERT_EQ(stays.Next().type, kLobbyChat);  // its own " joined.": it is a joined peer now
  std::string late_error;
  // Joins only after the start frame has been seen, so the attempt falls while StartGame is still
  // waiting for the peer that stays. This needs a thread, as StartGame occupies the main one.
  std::thread late([&] {
    EXPECT_EQ(stays.Next().type, kLobbyStart);
    EXPECT_FALSE(Join(*host, "Late", &late_error));
  });
  const int64_t started = platform::MonotonicMillis();
  host->StartGame();
  const int64_t took = platform::MonotonicMillis() - started;
  // Has to come before late_error is read, since the thread writes that string without a lock.
  late.join();
  EXPECT_EQ(late_error, "The game is already starting.");
  // StartGame has returned although this peer never left, so the host must have closed the
  // connection itself.
  EXPECT_TRUE(stays.Ended());
  std::printf("StartGame with a joiner that stays returned after %lld ms\n",
              static_cast<long long>(took));
}

TEST(LobbyHost, StartWithoutJoinersClosesTheLobby) {
  auto host = OpenHost();
  // Nobody has to be waited for, but the lobby must close all the same. The host object is still
  // alive, so its port can be asked for afterwards.
  host->StartGame();
  EXPECT_FALSE(QueryLobby("127.0.0.1", host->Port(), 500));
}

TEST(LobbyHost, AnswersQueries) {
  auto host = OpenHost("Query me", "Ana");
  auto bo = Join(*host, "Bo");
  ASSERT_TRUE(bo);
  // A query takes no seat: the count of 2 below is the host and Bo.
  auto info = QueryLobby("127.0.0.1", host->Port(), 2000);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->address, "127.0.0.1");
  EXPECT_EQ(info->port, host->Port());
  EXPECT_EQ(info->name, "Query me");
  EXPECT_EQ(info->host_name, "Ana");
  EXPECT_EQ(info->players, 2);
  EXPECT_FALSE(info->playing);
  EXPECT_EQ(info->instance_id, ProcessInstanceId());
  // Over IPv6 too: the listener is dual-stack.
  auto v6 = QueryLobby("::1", host->Port(), 2000);
  // A missing answer is not a failure, because the machine may have no IPv6. Only an answer that
  // does come is checked.
  if (v6) {
    EXPECT_EQ(v6->name, "Query me");
  }
}

}  // namespace
}  // namespace netplay
