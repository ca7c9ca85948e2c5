/*
 * Tests ConnectLobby and the LobbyClient it returns against a ScriptedServer, whose script plays
 * the host's side of the connection frame by frame. A script first reads the joiner's hello, then
 * sends a welcome or something worse, and often goes on reading so that the connection stays open
 * until the client leaves. What a script records for the test is examined only after the block
 * holding the server has ended. The cases run from failed joins and their error texts through the
 * time limit to the state, chat and closing messages of a joined client.
 */
#include "netplay/lobby/lobby_client.h"

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "tests/lobby/lobby_test_support.h"
#include "tests/lobby/netns.h"
#include "tests/lobby/scripted_server.h"

namespace netplay {
namespace {

using testing::Eventually;
using testing::ScriptedServer;

// The mutex is new on every call and so excludes nobody. That is enough while one script thread
// does all the writing to a connection; two threads must not use this on the same socket.
void Send(platform::Socket& c, uint8_t type, const std::vector<uint8_t>& payload) {
  std::mutex lock;
  WriteFrame(c, lock, type, payload);
}

std::vector<uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Reads the joiner's hello, then answers with one frame.
ScriptedServer::Script Answer(uint8_t type, std::vector<uint8_t> payload) {
  // Captures copies, because the script runs after Answer has returned and its parameters are
  // gone.
  return [type, payload](platform::Socket& c) {
    Message hello;
    ASSERT_TRUE(ReadMessage(c, &hello));
    Send(c, type, payload);
    ReadMessage(c, &hello);  // until the joiner is done with us
  };
}

// Expects the join to fail and returns its error text. A join that succeeds is reported as a
// failure here, whatever the caller then compares.
std::string JoinError(uint16_t port, const std::string& host = "127.0.0.1") {
  std::string error;
  auto client = ConnectLobby(host, port, "Bo", &error);
  EXPECT_FALSE(client);
  return error;
}

TEST(LobbyClient, SendsItsHelloWithACleanedName) {
  Message hello;
  {
    ScriptedServer server([&](platform::Socket& c) {
      ReadMessage(c, &hello);
      Send(c, kLobbyWelcome, {2});
      // Keeps the connection open until the client goes. The checks after the block rely on this
      // read failing and leaving the first hello in place.
      ReadMessage(c, &hello);
    });
    std::string error;
    // The name is 43 characters long. The tab becomes a question mark and the result is cut to 32,
    // which leaves "a?b" and 29 of the 40 c's. The client is declared after the server, so it is
    // destroyed first, and that ends the script's last read.
    auto client = ConnectLobby("127.0.0.1", server.port(), "a\tb" + std::string(40, 'c'), &error);
    ASSERT_TRUE(client) << error;
    EXPECT_EQ(client->Seat(), 2);
    EXPECT_EQ(client->GetStatus(), LobbyStatus::kInLobby);
    EXPECT_EQ(client->GetState().SeatedCount(), 0);  // nothing until the first roster
  }
  EXPECT_EQ(hello.type, kLobbyHello);
  // The hello is a four-byte version followed by the name, which runs to the end of the payload
  // without a length of its own.
  ASSERT_EQ(hello.payload.size(), 4u + 32);
  EXPECT_EQ(ReadU32(hello.payload.data()), 1u);
  EXPECT_EQ(std::string(hello.payload.begin() + 4, hello.payload.end()),
            "a?b" + std::string(29, 'c'));
}

TEST(LobbyClient, ErrorTextsOfAFailedJoin) {
  struct Case {
    const char* what;
    uint8_t type;
    std::vector<uint8_t> payload;
    std::string error;
  };
  const std::string bad = "127.0.0.1 isn't a Quintora lobby";
  // The refusal is 301 characters long with a newline in it. The joiner must show 120 at most: 100
  // r's, a question mark for the newline, and 19 s's.
  std::string hostile = std::string(100, 'r') + "\n" + std::string(200, 's');
  // A joiner can only be given seats 1 to 3, as seat 0 is the host's. Any first frame that is
  // neither a one-byte welcome with such a seat nor a refusal counts as coming from something
  // other than a lobby.
  const Case cases[] = {
      {"seat 0", kLobbyWelcome, {0}, bad},
      {"seat 4", kLobbyWelcome, {4}, bad},
      {"two bytes", kLobbyWelcome, {1, 1}, bad},
      {"other type", kLobbyRoster, {0}, bad},
      {"refusal", kLobbyRefuse, Bytes("The lobby is full."), "The lobby is full."},
      {"in game", kLobbyRefuse, Bytes("in game"), "in game"},
      {"hostile refusal", kLobbyRefuse, Bytes(hostile),
       std::string(100, 'r') + "?" + std::string(19, 's')},
  };
  for (const Case& c : cases) {
    ScriptedServer server(Answer(c.type, c.payload));
    EXPECT_EQ(JoinError(server.port()), c.error) << c.what;
  }
  const uint16_t unused = testing::UnusedPort();
  EXPECT_EQ(JoinError(unused), "could not connect to 127.0.0.1 on port " + std::to_string(unused) +
                                   " (the host may need to forward that port on their router)");
  // Hangs up after the hello without a word. The joiner reports this with the same text as a lobby
  // that stays silent.
  ScriptedServer closes([](platform::Socket& c) {
    Message hello;
    ReadMessage(c, &hello);
  });
  EXPECT_EQ(JoinError(closes.port()), "no answer from 127.0.0.1");
}

TEST(LobbyClient, ALobbyThatNeverAnswersOrTricklesItsWelcomeTimesOutAfterFiveSeconds) {
  // The trickler sends its Welcome a byte every two seconds: a limit per receive never ends it.
  for (const bool trickle : {false, true}) {
    ScriptedServer lobby([trickle](platform::Socket& c) {
      Message m;
      ReadMessage(c, &m);
      const std::vector<uint8_t> welcome = EncodeFrame(kLobbyWelcome, "\1", 1);
      // WaitReadable serves as the two-second pause and as the stop: it gives 0 only while nothing
      // has arrived, so the loop ends once the joiner hangs up. Without trickle the loop never
      // starts.
      for (size_t i = 0; trickle && i < welcome.size() && c.WaitReadable(2000) == 0; ++i) {
        SendAll(c, &welcome[i], 1);
      }
      // Holds the connection open until the joiner gives up. Hanging up here would produce the
      // same error text without testing the limit.
      while (ReadMessage(c, &m)) {
      }
    });
    const int64_t start = platform::MonotonicMillis();
    EXPECT_EQ(JoinError(lobby.port()), "no answer from 127.0.0.1") << trickle;
    const int64_t took = platform::MonotonicMillis() - start;
    // The lower bound rules out a join that failed early for another reason. The upper bound fails
    // if every trickled byte were to start the wait afresh.
    EXPECT_GE(took, kFirstMessageWaitMs - 500) << trickle;
    EXPECT_LT(took, kFirstMessageWaitMs + 4000) << trickle;
  }
}

TEST(LobbyClient, UnresolvableNameInAnIsolatedNetwork) {
  if (!testing::RunInOwnNetworkNamespace()) return;
  // Names under .invalid are reserved and never resolve. The lookup fails before any connection,
  // so the port plays no part.
  EXPECT_EQ(JoinError(27360, "nowhere.invalid"), "could not find nowhere.invalid");
}

TEST(LobbyClient, FollowsTheHostAfterJoining) {
  // Holds back the script's refusal until the test has looked at the joined state, which would
  // otherwise race with the closing.
  std::atomic<bool> go_on{false};
  ScriptedServer server([&](platform::Socket& c) {
    Message m;
    ReadMessage(c, &m);
    Send(c, kLobbyWelcome, {1});
    LobbyState s;
    s.name = "Scripted";
    s.seated = {true, true, false, false};
    s.player_names = {"Host", "Bo", "", ""};
    Send(c, kLobbyRoster, EncodeRoster(s));
    Send(c, kLobbyChat, EncodeChatLine({0, "Host", ""}));  // empty text: listed
    Send(c, kLobbyChat, {1, 9, 'x'});                      // malformed: dropped
    Send(c, kLobbyChat, EncodeChatLine({0, "Host", "hi"}));
    Send(c, 99, {1, 2, 3});  // unknown: ignored
    Eventually([&] { return go_on.load(); });
    Send(c, kLobbyRefuse, Bytes(std::string(300, 'k')));
  });
  std::string error;
  auto client = ConnectLobby("127.0.0.1", server.port(), "Bo", &error);
  ASSERT_TRUE(client) << error;
  // "hi" is sent after the malformed line, so once two lines are listed the malformed one has
  // already been passed over. The roster went out earlier still, so the state can be checked
  // without another wait.
  ASSERT_TRUE(Eventually([&] { return client->GetChat().size() == 2; }));
  const auto chat = client->GetChat();
  EXPECT_EQ(chat[0].text, "");
  EXPECT_EQ(chat[1].text, "hi");
  EXPECT_EQ(chat[1].name, "Host");
  EXPECT_EQ(client->GetState().name, "Scripted");
  EXPECT_EQ(client->GetState().player_names[1], "Bo");
  go_on = true;
  // A refusal after the welcome closes the lobby and its text becomes the message, cut from 300 to
  // 120 characters. Getting this far also shows that the unknown frame didn't end the connection.
  ASSERT_TRUE(Eventually([&] { return client->GetStatus() == LobbyStatus::kClosed; }));
  std::string message;
  client->GetStatus(&message);
  EXPECT_EQ(message, std::string(120, 'k'));
}

// The script returns right after sending the start, which ends the connection. The client must not
// turn that into kClosed, or a launcher would take a starting game for a lost lobby.
TEST(LobbyClient, StartStaysStartingWhenTheConnectionEnds) {
  ScriptedServer server([](platform::Socket& c) {
    Message m;
    ReadMessage(c, &m);
    Send(c, kLobbyWelcome, {3});
    Send(c, kLobbyStart, {});
  });
  std::string error;
  auto client = ConnectLobby("127.0.0.1", server.port(), "Bo", &error);
  ASSERT_TRUE(client) << error;
  ASSERT_TRUE(Eventually([&] { return client->GetStatus() == LobbyStatus::kStarting; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the connection ends meanwhile
  std::string message;
  EXPECT_EQ(client->GetStatus(&message), LobbyStatus::kStarting);
  EXPECT_EQ(message, "");
  EXPECT_EQ(client->Seat(), 3);
}

TEST(LobbyClient, SendsReadinessAndChat) {
  // Filled by the script and read only after the block, when the client and the server are both
  // gone.
  std::vector<Message> got;
  {
    ScriptedServer server([&](platform::Socket& c) {
      Message m;
      ReadMessage(c, &m);
      Send(c, kLobbyWelcome, {1});
      while (ReadMessage(c, &m)) got.push_back(m);
    });
    std::string error;
    auto client = ConnectLobby("127.0.0.1", server.port(), "Bo", &error);
    ASSERT_TRUE(client) << error;
    client->SetReady(true);
    client->Say("");  // not sent
    client->Say(std::string(250, 'z'));
    client->SetReady(false);
  }
  // Four calls, three frames: the empty line adds none, and the order of the others is kept. The
  // 250 characters arrive as 200.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].type, kLobbyReady);
  EXPECT_EQ(got[0].payload, std::vector<uint8_t>{1});
  EXPECT_EQ(got[1].type, kLobbyChat);
  EXPECT_EQ(got[1].payload.size(), 200u);
  EXPECT_EQ(got[2].payload, std::vector<uint8_t>{0});
}

}  // namespace
}  // namespace netplay
