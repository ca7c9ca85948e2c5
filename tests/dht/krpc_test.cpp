/*
 * Checks the DHT message builders and readers against bencoded text written out by hand. Queries
 * are compared byte for byte, while replies are put together by Str and Response and then parsed.
 * The malformed cases separate fields that may be dropped from faults that reject the whole
 * message.
 */
#include "reach/dht/krpc.h"

#include <gtest/gtest.h>

namespace reach {
namespace {

const std::string kId(20, 'I');
const std::string kHash(20, 'H');

// Bencodes a string as its decimal length, a colon and the raw bytes: "tok" becomes "3:tok".
std::string Str(const std::string& s) { return std::to_string(s.size()) + ":" + s; }

// A response with the given top-level entries around an 'r' dictionary body.
std::string Response(const std::string& r_body, const std::string& t = "\x01\x02",
                     const std::string& y = "r", const std::string& extra = "") {
  // Keys stay in sorted order as long as extra sorts before "r". Response("", "ab") gives
  // "d1:rde1:t2:ab1:y1:re".
  return "d" + extra + "1:rd" + r_body + "e1:t" + Str(t) + "1:y" + Str(y) + "e";
}

TEST(Krpc, GetPeersQueryIsTheFixed95Bytes) {
  const std::string q = BuildGetPeersQuery(kId, kHash, "\xAB\x01");
  // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
  // here the "1" of "1:y".
  EXPECT_EQ(q, "d1:ad2:id20:" + kId + "9:info_hash20:" + kHash + "e1:q9:get_peers1:t2:\xAB\x01" +
                   "1:y1:qe");
  EXPECT_EQ(q.size(), 95u);
}

TEST(Krpc, AnnouncePeerQueryCarriesPortAndTokenVerbatim) {
  // The explicit length keeps the zero byte; built from a plain C string, the token would end
  // after "t".
  const std::string token("t\0k\xFF", 4);
  const std::string q = BuildAnnouncePeerQuery(kId, kHash, 27360, token, "\xFF\x03");
  EXPECT_EQ(q, "d1:ad2:id20:" + kId + "12:implied_porti0e9:info_hash20:" + kHash +
                   "4:porti27360e5:token4:" + token + "e1:q13:announce_peer1:t2:\xFF\x03" +
                   "1:y1:qe");
  EXPECT_NE(BuildAnnouncePeerQuery(kId, kHash, 1, "", std::string("\xFF\x00", 2))
                .find("4:porti1e5:token0:e"),
            std::string::npos);
}

TEST(Krpc, ReadsEveryFieldOfAGetPeersAnswer) {
  const std::string ip("\x64\x40\x02\x01\x1A\xE1", 6);
  const std::string peer6("\x64\x40\x01\x01\x6A\xE0", 6);
  std::string nodes;
  for (int i = 0; i < 2; ++i)
    nodes += std::string(20, char('a' + i)) + "\x64\x40\x01" + char(i + 1) + "\x1A\xE1";
  nodes += "Z";  // a 53-byte string: two nodes and a stray byte
  // The values list mixes a 7-byte string, a valid 6-byte peer and an integer, so exactly one peer
  // may come out.
  const std::string body = "2:id" + Str(kId) + "5:nodes" + Str(nodes) + "5:token" + Str("tok") +
                           "6:valuesl" + Str("1234567") + Str(peer6) + "i5ee";
  GetPeersResponse r;
  ASSERT_TRUE(ReadGetPeersResponse(Response(body, "\x01\x02", "r", "2:ip" + Str(ip)), &r));
  EXPECT_EQ(r.transaction_id, "\x01\x02");
  EXPECT_EQ(r.requester_ip, "100.64.2.1");
  EXPECT_EQ(r.id, kId);
  EXPECT_EQ(r.token, "tok");
  ASSERT_EQ(r.peers.size(), 1u);
  EXPECT_EQ(r.peers[0].address, 0x64400101u);
  EXPECT_EQ(r.peers[0].port, 27360);
  ASSERT_EQ(r.nodes.size(), 2u);
  EXPECT_EQ(r.nodes[1].id, std::string(20, 'b'));
  EXPECT_EQ(r.nodes[1].address, 0x64400102u);
  EXPECT_EQ(r.nodes[1].port, 6881);
}

TEST(Krpc, OptionalFieldsOfTheWrongShapeAreLeftOut) {
  GetPeersResponse r;
  // The values string has the length of one peer but is not in a list. The bad id, values and ip
  // are each dropped without failing the parse.
  const std::string body = "2:id" + Str("short") + "6:values" + Str("123456");
  ASSERT_TRUE(
      ReadGetPeersResponse(Response(body, "ab", "r", "2:ip" + Str(std::string(18, 'x'))), &r));
  EXPECT_EQ(r.id, "");
  EXPECT_EQ(r.requester_ip, "");
  EXPECT_TRUE(r.peers.empty());  // values must be a list
  EXPECT_EQ(r.token, "");
}

TEST(Krpc, OnlyResponsesWithTwoByteIdsAndADictionaryCount) {
  GetPeersResponse r;
  EXPECT_FALSE(ReadGetPeersResponse(Response("", "abc"), &r));
  EXPECT_FALSE(ReadGetPeersResponse(Response("", "ab", "e"), &r));
  EXPECT_FALSE(ReadGetPeersResponse(Response("", "ab", "q"), &r));
  // Here "r" holds a string instead of a dictionary; the next case has a list at the top level.
  EXPECT_FALSE(ReadGetPeersResponse("d1:r3:abc1:t2:ab1:y1:re", &r));
  EXPECT_FALSE(ReadGetPeersResponse("l1:re", &r));
  // The first 't' decides.
  EXPECT_FALSE(ReadGetPeersResponse("d1:rde1:t3:abc1:t2:ab1:y1:re", &r));
  // With the 2-byte "t" first, the later 3-byte one does no harm, and neither do bytes after the
  // closing "e".
  EXPECT_TRUE(
      ReadGetPeersResponse("d1:rde1:t2:ab1:t3:abc1:y1:re"
                           "trailing",
                           &r));
}

TEST(Krpc, AnnounceAcknowledgementsAreResponsesMarkedFF) {
  EXPECT_TRUE(
      IsAnnounceAck("d1:t2:\xFF\x05"
                    "1:y1:re"));
  EXPECT_TRUE(IsAnnounceAck(Response("", std::string("\xFF\x00", 2))));
  // The second byte is free, but the first must be FF.
  EXPECT_FALSE(IsAnnounceAck(Response("", std::string("\x00\x05", 2))));
  EXPECT_FALSE(IsAnnounceAck(Response("", std::string("\xFF\x00", 2), "e")));
  EXPECT_FALSE(
      IsAnnounceAck("d1:t1:\xFF"
                    "1:y1:re"));
}

}  // namespace
}  // namespace reach
