#include "reach/dht/dht_lookup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <thread>

#include "tests/dht/scripted_dht_fixture.h"

namespace reach {
namespace {

using testing::Answer;
using testing::CompactNodeEntry;
using testing::CompactPeerEntry;
using testing::EncodeAck;
using testing::EncodeAnswer;
using testing::ReceivedQuery;
using testing::Reply;
using testing::ScriptedNode;
using testing::SendFrom;

using testing::IdAt;
using testing::Ip;
using testing::kTarget;

DhtNode NodeWithId(std::string id) {
  DhtNode n;
  n.id = std::move(id);
  return n;
}

class DhtLookupTest : public testing::ScriptedDhtTest {};

TEST(DhtOrder, XorDistanceWithIdlessEntriesLast) {
  std::string far = IdAt(0x80), near = IdAt(0x01);
  far[19] = near[19] = 0;
  EXPECT_TRUE(IsCloser(NodeWithId(near), NodeWithId(far), kTarget));
  EXPECT_FALSE(IsCloser(NodeWithId(far), NodeWithId(near), kTarget));
  EXPECT_FALSE(IsCloser(NodeWithId(near), NodeWithId(near), kTarget));
  EXPECT_TRUE(IsCloser(NodeWithId(far), NodeWithId(""), kTarget));
  EXPECT_FALSE(IsCloser(NodeWithId(""), NodeWithId(far), kTarget));
  EXPECT_FALSE(IsCloser(NodeWithId(""), NodeWithId(""), kTarget));
  // Only the first differing byte counts.
  std::string a = kTarget, b = kTarget;
  a[5] ^= 0x01;
  a[6] ^= 0x7F;
  b[5] ^= 0x02;
  EXPECT_TRUE(IsCloser(NodeWithId(a), NodeWithId(b), kTarget));
}

TEST(DhtOrder, AddressFilter) {
  const std::pair<std::string, bool> cases[] = {
      {"0.0.0.0", false},    {"10.1.2.3", false},        {"127.0.0.1", false},
      {"172.16.0.1", false}, {"172.31.255.255", false},  {"172.32.0.1", true},
      {"172.15.0.1", true},  {"192.168.1.10", false},    {"192.169.0.1", true},
      {"224.0.0.0", false},  {"255.255.255.255", false}, {"223.255.255.255", true},
      {"100.64.1.1", true},  {"169.254.1.1", true},      {"8.8.8.8", true},
  };
  for (const auto& [ip, ok] : cases) {
    EXPECT_EQ(PassesAddressFilter(*platform::ParseIpv4(ip), 6881), ok) << ip;
  }
  EXPECT_FALSE(PassesAddressFilter(*platform::ParseIpv4("100.64.1.1"), 0));
}

TEST(DhtBootstrap, EnvironmentListReplacesThePublicHosts) {
  testing::SetVariable("QUINTORA_DHT_BOOTSTRAP", " 100.64.1.1:6881, host.example:25401,,");
  EXPECT_EQ(DhtBootstrapNodes(),
            (std::vector<std::string>{"100.64.1.1:6881", "host.example:25401"}));
  testing::UnsetVariable("QUINTORA_DHT_BOOTSTRAP");
  const std::vector<std::string> public_nodes = DhtBootstrapNodes();
  ASSERT_EQ(public_nodes.size(), 4u);
  EXPECT_EQ(public_nodes[3].substr(public_nodes[3].size() - 6), ":25401");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(public_nodes[i].substr(public_nodes[i].size() - 5), ":6881");
}

TEST_F(DhtLookupTest, WalksNodesCollectsPeersOnceAndLearnsTheExternalAddress) {
  SKIP_UNLESS_NODES_APART();
  Answer first{IdAt(50), "t1", "", {}, "100.64.2.1", ""};
  first.nodes = CompactNodeEntry(IdAt(1), Ip(2), 6881) +
                CompactNodeEntry(IdAt(2), "192.168.1.10", 6881) +
                CompactNodeEntry(IdAt(3), Ip(3), 0);
  first.values = {CompactPeerEntry("100.64.1.1", 27360), CompactPeerEntry("192.168.0.5", 1000)};
  ScriptedNode& bootstrap = AddNode(1, Answers(first));
  Answer second{IdAt(1), "t2", "", {}, "100.64.2.1", ""};
  second.values = {CompactPeerEntry("100.64.1.1", 27360), CompactPeerEntry("100.64.1.2", 80)};
  ScriptedNode& next = AddNode(2, Answers(second));
  ScriptedNode& unlisted = AddNode(3, Answers(second));
  Bootstrap({1});

  const DhtLookupResult r = DhtLookup(kTarget, 0, 5000);
  EXPECT_EQ(r.responded, 2);
  EXPECT_EQ(r.queries, 2);
  EXPECT_EQ(r.announced, 0);
  EXPECT_EQ(r.external_address, "100.64.2.1");
  EXPECT_EQ(r.peers, (std::vector<DhtPeer>{{"100.64.1.1", 27360}, {"100.64.1.2", 80}}));
  ASSERT_EQ(bootstrap.queries().size(), 1u);
  EXPECT_EQ(bootstrap.queries()[0].transaction_id, std::string("\0\0", 2));
  EXPECT_EQ(bootstrap.queries()[0].info_hash, kTarget);
  ASSERT_EQ(next.queries().size(), 1u);
  EXPECT_EQ(next.queries()[0].transaction_id, std::string("\0\1", 2));
  EXPECT_TRUE(unlisted.queries().empty());  // only listed with port 0
}

// One bootstrap node answering as scripted; what the lookup makes of it.
TEST_F(DhtLookupTest, WhichAnswersCount) {
  SKIP_UNLESS_NODES_APART();
  const Answer with_peer{IdAt(9), "tok", "", {CompactPeerEntry("100.64.1.1", 1000)}, "", ""};
  auto answer = [&](const std::string& t, SendFrom from = SendFrom::kSameSocket,
                    size_t length = 0) {
    Answer a = with_peer;
    const size_t plain = EncodeAnswer(t, a).size();
    if (length > 0) a.padding.assign(length - plain - 8, 'x');  // "1:p" and "NNNN:"
    const std::string bytes = EncodeAnswer(t, a);
    EXPECT_TRUE(length == 0 || bytes.size() == length);
    return Reply{bytes, 0, from};
  };
  struct Case {
    const char* name;
    std::function<std::vector<Reply>(const std::string& t)> replies;
    int responded;
  };
  const Case cases[] = {
      {"plain", [&](auto& t) { return std::vector<Reply>{answer(t)}; }, 1},
      {"other source port",
       [&](auto& t) { return std::vector<Reply>{answer(t, SendFrom::kOtherPort)}; }, 1},
      {"other source address",
       [&](auto& t) { return std::vector<Reply>{answer(t, SendFrom::kOtherAddress)}; }, 0},
      {"2048 bytes",
       [&](auto& t) { return std::vector<Reply>{answer(t, SendFrom::kSameSocket, 2048)}; }, 1},
      {"2049 bytes",
       [&](auto& t) { return std::vector<Reply>{answer(t, SendFrom::kSameSocket, 2049)}; }, 0},
      {"unknown transaction id",
       [&](auto&) { return std::vector<Reply>{answer(std::string("\0\5", 2))}; }, 0},
      {"error message",
       [&](auto& t) {
         return std::vector<Reply>{
             {"d1:eli201e4:oopse1:rd2:id20:" + IdAt(9) + "e1:t2:" + t + "1:y1:ee"}};
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nodes_.clear();
    AddNode(1, [&](const ReceivedQuery& q) { return c.replies(q.transaction_id); });
    Bootstrap({1});
    const DhtLookupResult r = DhtLookup(kTarget, 0, 3000);
    EXPECT_EQ(r.responded, c.responded);
    EXPECT_EQ(r.peers.size(), static_cast<size_t>(c.responded));
  }
}

TEST_F(DhtLookupTest, ASecondAnswerFromTheSameNodeChangesNothing) {
  AddNode(1, [](const ReceivedQuery& q) -> std::vector<Reply> {
    Answer again{IdAt(9), "tok", "", {CompactPeerEntry("100.64.1.1", 1000)}, "100.64.7.7", ""};
    return {{EncodeAnswer(q.transaction_id, {IdAt(9), "tok", "", {}, "100.64.2.1", ""})},
            {EncodeAnswer(q.transaction_id, again), 30}};
  });
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 0, 2000);
  EXPECT_EQ(r.responded, 1);
  EXPECT_TRUE(r.peers.empty());
  EXPECT_EQ(r.external_address, "100.64.2.1");
}

TEST_F(DhtLookupTest, AnAnswerTwoSecondsLateStillCounts) {
  SKIP_UNLESS_NODES_APART();
  // A chain of slow nodes keeps the walk going while the late one has already failed.
  AddNode(1, Answers({IdAt(40), "", "", {CompactPeerEntry("100.64.1.9", 9)}, "", ""}, 2000));
  AddNode(2, Answers({IdAt(30), "", CompactNodeEntry(IdAt(20), Ip(3), 6881), {}, "", ""}));
  AddNode(3, Answers({IdAt(20), "", CompactNodeEntry(IdAt(10), Ip(4), 6881), {}, "", ""}, 1000));
  AddNode(4, Answers({IdAt(10), "", CompactNodeEntry(IdAt(5), Ip(5), 6881), {}, "", ""}, 1000));
  AddNode(5, Answers({IdAt(5), "", "", {}, "", ""}, 1000));
  Bootstrap({1, 2});
  const DhtLookupResult r = DhtLookup(kTarget, 0, 6000);
  EXPECT_EQ(r.responded, 5);
  EXPECT_EQ(r.peers, (std::vector<DhtPeer>{{"100.64.1.9", 9}}));
}

TEST_F(DhtLookupTest, ExternalAddressTieGoesToTheTextThatSortsFirst) {
  SKIP_UNLESS_NODES_APART();
  const char* reported[] = {"100.64.9.1", "100.64.10.1", "100.64.9.1", "100.64.10.1"};
  std::string nodes;
  for (int i = 0; i < 4; ++i) {
    AddNode(10 + i, Answers({IdAt(i + 1), "", "", {}, reported[i], ""}));
    nodes += CompactNodeEntry(IdAt(i + 1), Ip(10 + i), 6881);
  }
  AddNode(1, Answers({IdAt(100), "", nodes, {}, "", ""}));
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 0, 3000);
  EXPECT_EQ(r.responded, 5);
  EXPECT_EQ(r.external_address, "100.64.10.1");
}

TEST_F(DhtLookupTest, AnnouncesToTheEightClosestNodesThatGaveTokens) {
  SKIP_UNLESS_NODES_APART();
  // Twelve nodes at distances 1..12; the far ones answer first so that all have answered when
  // the walk converges. Node 3 gives no token.
  std::string listed;
  std::map<int, ScriptedNode*> by_distance;
  for (int k = 12; k >= 1; --k) {
    const std::string token = k == 3 ? "" : "tok" + std::to_string(k);
    const std::string id = IdAt(k);
    by_distance[k] = &AddNode(10 + k, [=](const ReceivedQuery& q) -> std::vector<Reply> {
      if (q.method == "announce_peer") return {{EncodeAck(q.transaction_id)}};
      return {{EncodeAnswer(q.transaction_id, {id, token, "", {}, "", ""}), (13 - k) * 40}};
    });
    listed += CompactNodeEntry(id, Ip(10 + k), 6881);
  }
  AddNode(1, Answers({IdAt(200), "boot", listed, {}, "", ""}));
  Bootstrap({1});

  const DhtLookupResult r = DhtLookup(kTarget, 27360, 8000);
  EXPECT_EQ(r.responded, 13);
  EXPECT_EQ(r.announced, 8);
  const int expected[] = {1, 2, 4, 5, 6, 7, 8, 9};
  for (int ordinal = 0; ordinal < 8; ++ordinal) {
    const int k = expected[ordinal];
    SCOPED_TRACE(k);
    std::vector<ReceivedQuery> announces;
    for (const ReceivedQuery& q : by_distance[k]->queries()) {
      if (q.method == "announce_peer") announces.push_back(q);
    }
    ASSERT_EQ(announces.size(), 1u);
    EXPECT_EQ(announces[0].transaction_id, (std::string{char(0xFF), char(ordinal)}));
    EXPECT_EQ(announces[0].token, "tok" + std::to_string(k));
    EXPECT_EQ(announces[0].port, 27360);
    EXPECT_EQ(announces[0].implied_port, 0);
    EXPECT_EQ(announces[0].info_hash, kTarget);
  }
  for (int k : {3, 10, 11, 12}) {
    for (const ReceivedQuery& q : by_distance[k]->queries())
      EXPECT_NE(q.method, "announce_peer") << k;
  }
}

TEST_F(DhtLookupTest, AcknowledgementsLongerThan512BytesAreDropped) {
  AddNode(1, [](const ReceivedQuery& q) -> std::vector<Reply> {
    if (q.method == "announce_peer") {
      std::string ack = EncodeAck(q.transaction_id);
      return {{ack.insert(1, "1:p" + testing::Bencoded(std::string(520, 'x')))},
              {EncodeAck(q.transaction_id), 50}};
    }
    return {{EncodeAnswer(q.transaction_id, {IdAt(1), "tok", "", {}, "", ""})}};
  });
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 1, 3000);
  EXPECT_EQ(r.announced, 1);
}

TEST_F(DhtLookupTest, BudgetZeroEndsBeforeAnyWalk) {
  ScriptedNode& node = AddNode(1, Answers({IdAt(1), "tok", "", {}, "", ""}));
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 0, 0);
  EXPECT_LE(r.queries, 1);
  EXPECT_LE(node.queries().size(), 1u);
}

TEST_F(DhtLookupTest, ABudgetBeyondTheClockStillWalks) {
  AddNode(1, Answers({IdAt(1), "tok", "", {}, "", ""}));
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 0, UINT64_MAX);
  EXPECT_EQ(r.responded, 1);
}

TEST_F(DhtLookupTest, NoResolvableBootstrapGivesAnEmptyResult) {
  testing::SetVariable("QUINTORA_DHT_BOOTSTRAP", "nowhere.invalid:6881,127.0.0.1:6881,garbage");
  const DhtLookupResult r = DhtLookup(kTarget, 27360, 5000);
  EXPECT_EQ(r.responded, 0);
  EXPECT_EQ(r.queries, 0);
  EXPECT_TRUE(r.peers.empty());
  EXPECT_EQ(r.external_address, "");
}

}  // namespace
}  // namespace reach
