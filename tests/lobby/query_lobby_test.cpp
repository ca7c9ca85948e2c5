/*
 * Runs the TCP connect helpers and QueryLobby against scripted servers on loopback and against
 * ports where nothing listens. A query connects, sends an empty kInfoQuery frame and decodes the
 * blob in the kInfoReply; a refused connection, another frame type, a malformed blob or silence
 * all end in an empty result.
 */
#include "netplay/lobby/query_lobby.h"

#include <gtest/gtest.h>

#include "netplay/lobby/connect_tcp.h"
#include "netplay/lobby/lobby_protocol.h"
#include "netplay/wire/frame.h"
#include "tests/lobby/scripted_server.h"

namespace netplay {
namespace {

using testing::ScriptedServer;

TEST(ConnectTcp, NothingListeningGivesCouldNotConnect) {
  std::string error;
  platform::Socket s = ConnectTcp("127.0.0.1", testing::UnusedPort(), &error);
  EXPECT_FALSE(s);
  EXPECT_EQ(error, "could not connect to 127.0.0.1");
  EXPECT_FALSE(ConnectTcpWithin("127.0.0.1", testing::UnusedPort(), 500));
}

TEST(ConnectTcp, ConnectsByNameAndAddress) {
  for (const char* host : {"127.0.0.1", "localhost"}) {
    ScriptedServer server([](platform::Socket&) {});
    std::string error;
    EXPECT_TRUE(ConnectTcp(host, server.port(), &error)) << host << ": " << error;
  }
  ScriptedServer server([](platform::Socket&) {});
  EXPECT_TRUE(ConnectTcpWithin("127.0.0.1", server.port(), 1000));
}

TEST(QueryLobby, ReadsTheReplyAndSetsTheQueriedAddress) {
  ScriptedServer server([](platform::Socket& c) {
    Message m;
    // A failed ASSERT leaves just this script, not the test; the missing reply then makes the
    // query below fail too.
    ASSERT_TRUE(ReadMessage(c, &m));
    EXPECT_EQ(m.type, kInfoQuery);
    EXPECT_TRUE(m.payload.empty());
    LobbyInfo info;
    info.port = 5555;
    info.name = "Night";
    info.host_name = "Di";
    info.players = 2;
    std::mutex lock;
    WriteFrame(c, lock, kInfoReply, EncodeLobbyInfoBlob(info));
  });
  auto info = QueryLobby("127.0.0.1", server.port(), 2000);
  ASSERT_TRUE(info);
  // The blob carries no address, so the query fills in the one it was given. The port stays the
  // 5555 from the blob, not the port that was queried.
  EXPECT_EQ(info->address, "127.0.0.1");
  EXPECT_EQ(info->port, 5555);
  EXPECT_EQ(info->name, "Night");
  EXPECT_EQ(info->host_name, "Di");
  EXPECT_EQ(info->players, 2);
}

TEST(QueryLobby, AnythingButAValidReplyGivesNothing) {
  const std::vector<std::pair<uint8_t, std::vector<uint8_t>>> answers = {
      {kLobbyRefuse, {'n', 'o'}}, {kInfoReply, {1, 0, 0, 0}},  // too short to be a blob
  };
  for (const auto& answer : answers) {
    ScriptedServer server([&](platform::Socket& c) {
      Message m;
      ReadMessage(c, &m);
      std::mutex lock;
      WriteFrame(c, lock, answer.first, answer.second);
    });
    EXPECT_FALSE(QueryLobby("127.0.0.1", server.port(), 2000)) << int{answer.first};
  }
  ScriptedServer silent([](platform::Socket& c) {
    Message m;
    ReadMessage(c, &m);
    // Without this second read the script would return right after the query, and the 300 ms limit
    // might not be what ends the wait.
    ReadMessage(c, &m);  // waits until the asker gives up
  });
  EXPECT_FALSE(QueryLobby("127.0.0.1", silent.port(), 300));
  EXPECT_FALSE(QueryLobby("127.0.0.1", testing::UnusedPort(), 300));
}

}  // namespace
}  // namespace netplay
