/*
 * Checks the byte layouts and decoding rules of the lobby info blob, the roster and the chat line.
 * Each record makes a round trip, then altered or hand-built bytes show what decoding clamps,
 * replaces, ignores or refuses. The blob and chat decoders report a refusal through their result;
 * the roster decoder writes into an existing state, so its tests look at which old values survive.
 */
#include <gtest/gtest.h>

#include "netplay/lobby/lobby_info.h"
#include "netplay/lobby/lobby_state.h"
#include "netplay/wire/little_endian.h"

namespace netplay {
namespace {

// Builds an info blob byte by byte, so that a test can use port 0 or version 2 without the real
// encoder. Each length is one byte, so a text over 255 bytes would no longer match its length.
std::vector<uint8_t> Blob(uint32_t version, uint16_t port, uint8_t players, std::string name,
                          std::string host) {
  std::vector<uint8_t> b;
  AppendU32(b, version);
  AppendU32(b, 0xCAFEF00D);
  AppendU16(b, port);
  b.push_back(players);
  b.push_back(1);
  b.push_back(static_cast<uint8_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  b.push_back(static_cast<uint8_t>(host.size()));
  b.insert(b.end(), host.begin(), host.end());
  return b;
}

TEST(LobbyInfoBlob, RoundTripCarriesTheProcessInstanceId) {
  LobbyInfo info;
  info.port = 4000;
  info.name = "Friday";
  info.host_name = "Ana";
  info.players = 3;
  info.instance_id = 7;  // ignored: the process value travels
  std::vector<uint8_t> blob = EncodeLobbyInfoBlob(info);
  // Version 4, instance id 4, port 2, players 1, playing 1 and two length bytes make 14; the texts
  // add 6 and 3. The address is not among them, so it comes back empty.
  ASSERT_EQ(blob.size(), 14u + 6 + 3);
  EXPECT_EQ(ReadU32(blob.data()), 1u);
  auto back = DecodeLobbyInfoBlob(blob.data(), blob.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->port, 4000);
  EXPECT_EQ(back->name, "Friday");
  EXPECT_EQ(back->host_name, "Ana");
  EXPECT_EQ(back->players, 3);
  EXPECT_FALSE(back->playing);
  EXPECT_EQ(back->instance_id, ProcessInstanceId());
  EXPECT_TRUE(back->address.empty());
  EXPECT_EQ(EncodeLobbyInfoBlob(info), blob);  // the same id every time
}

TEST(LobbyInfoBlob, LongTextsAreCutTo255OnTheWireAndCleanedOnReceipt) {
  LobbyInfo info;
  info.name = std::string(300, 'n');
  info.host_name = "a\nb";
  std::vector<uint8_t> blob = EncodeLobbyInfoBlob(info);
  // Byte 12 is the name's length. The receiver has a lower limit of its own: 300 characters become
  // 255 on the wire and 40 after decoding.
  EXPECT_EQ(blob[12], 255);
  auto back = DecodeLobbyInfoBlob(blob.data(), blob.size());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, std::string(40, 'n'));
  EXPECT_EQ(back->host_name, "a?b");
}

TEST(LobbyInfoBlob, DecodingRules) {
  auto ok = Blob(1, 27360, 9, "Game", "Bo");
  auto decoded = DecodeLobbyInfoBlob(ok.data(), ok.size());
  ASSERT_TRUE(decoded);
  // A count above the four seats is lowered to 4; it does not make the blob invalid.
  EXPECT_EQ(decoded->players, 4);
  EXPECT_TRUE(decoded->playing);
  EXPECT_EQ(decoded->instance_id, 0xCAFEF00Du);

  auto empty_texts = Blob(1, 1, 0, "", "");
  decoded = DecodeLobbyInfoBlob(empty_texts.data(), empty_texts.size());
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->name, "Quintora");
  EXPECT_EQ(decoded->host_name, "Player");

  // Bytes after the host name are ignored: 25 bytes decode although the record ends at 20.
  auto extra = ok;
  extra.insert(extra.end(), 5, 0xEE);
  EXPECT_TRUE(DecodeLobbyInfoBlob(extra.data(), extra.size()));

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  // The host length byte sits at offset 13 + 4 = 17, so keeping 17 bytes removes it and the host
  // name.
  auto no_host_byte = ok;
  no_host_byte.resize(13 + 4);
  auto short_host = ok;
  short_host.pop_back();
  const Case invalid[] = {
      {"port 0", Blob(1, 0, 1, "Game", "Bo")},
      {"version 2", Blob(2, 27360, 1, "Game", "Bo")},
      {"12 bytes", std::vector<uint8_t>(ok.begin(), ok.begin() + 12)},
      {"ends after the name", no_host_byte},
      {"host name cut", short_host},
  };
  for (const Case& c : invalid) {
    EXPECT_FALSE(DecodeLobbyInfoBlob(c.bytes.data(), c.bytes.size())) << c.what;
  }
}

TEST(LobbyInfo, RowTexts) {
  LobbyInfo info;
  info.name = "Ana's game";
  info.host_name = "Ana";
  info.players = 2;
  EXPECT_EQ(LobbyRowTitle(info), "Ana's game");
  EXPECT_EQ(LobbyRowSubtitle(info), "Hosted by Ana  |  2 of 4 players  |  In the lobby");
  info.playing = true;
  EXPECT_EQ(LobbyRowSubtitle(info), "Hosted by Ana  |  2 of 4 players  |  Playing");
}

LobbyState SampleState() {
  LobbyState s;
  s.name = "Lobby";
  s.seated = {true, true, false, true};
  s.ready = {true, false, false, true};
  s.player_names = {"Host", "Bea", "", "Cy"};
  return s;
}

TEST(Roster, RoundTrip) {
  const LobbyState s = SampleState();
  std::vector<uint8_t> bytes = EncodeRoster(s);
  LobbyState back;
  DecodeRoster(bytes.data(), bytes.size(), &back);
  EXPECT_EQ(back.name, s.name);
  EXPECT_EQ(back.seated, s.seated);
  EXPECT_EQ(back.ready, s.ready);
  EXPECT_EQ(back.player_names, s.player_names);
  EXPECT_EQ(back.SeatedCount(), 3);
}

TEST(Roster, CutInsideTheFourthEntryKeepsSeatThreeAsItWas) {
  LobbyState old;
  old.name = "old";
  old.seated = {false, false, false, false};
  old.player_names = {"a", "b", "c", "keep"};
  const std::vector<uint8_t> full = EncodeRoster(SampleState());
  // Fourth entry is seated, ready, length 2, "Cy": cut after each of its first bytes.
  for (size_t cut = 1; cut <= 4; ++cut) {
    // The cuts leave 4 down to 1 of the entry's 5 bytes. Even with just the last letter missing,
    // nothing of the entry may be applied: seat 3 is free in old but taken in the sample, so a
    // half-applied entry would show.
    LobbyState s = old;
    DecodeRoster(full.data(), full.size() - cut, &s);
    EXPECT_EQ(s.name, "Lobby");
    EXPECT_EQ(s.player_names[0], "Host");
    EXPECT_EQ(s.player_names[1], "Bea");
    EXPECT_EQ(s.player_names[2], "");
    EXPECT_FALSE(s.seated[3]) << cut;
    EXPECT_EQ(s.player_names[3], "keep") << cut;
  }
}

TEST(Roster, NamesAreStoredAsReceivedAndAShortNameLeavesAll) {
  LobbyState s;
  s.name = "before";
  const uint8_t cut_name[] = {5, 'a', 'b'};
  DecodeRoster(cut_name, sizeof cut_name, &s);
  EXPECT_EQ(s.name, "before");
  // A name of length 2, then a single entry: seated, not ready, name length 1. The complete entry
  // counts although the other three seats are missing.
  const uint8_t raw[] = {2, 'a', '\n', 1, 0, 1, '\t'};
  DecodeRoster(raw, sizeof raw, &s);
  EXPECT_EQ(s.name, "a\n");
  EXPECT_TRUE(s.seated[0]);
  EXPECT_EQ(s.player_names[0], "\t");
}

TEST(ChatLineEncoding, SystemLineTravelsWith255AndNoName) {
  std::vector<uint8_t> bytes = EncodeChatLine({-1, "", "Bea joined."});
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 255);
  EXPECT_EQ(bytes[1], 0);
  ChatLine back;
  ASSERT_TRUE(DecodeChatLine(bytes.data(), bytes.size(), &back));
  EXPECT_EQ(back.slot, -1);
  EXPECT_EQ(back.name, "");
  EXPECT_EQ(back.text, "Bea joined.");
}

TEST(ChatLineEncoding, DecodingRules) {
  ChatLine line;
  const uint8_t empty_text[] = {2, 3, 'B', 'e', 'a'};
  ASSERT_TRUE(DecodeChatLine(empty_text, sizeof empty_text, &line));
  EXPECT_EQ(line.slot, 2);
  EXPECT_EQ(line.name, "Bea");
  EXPECT_EQ(line.text, "");

  // The text has no length field and runs to the end of the payload. Its 300 control bytes are cut
  // to 200, each replaced by '?'.
  std::vector<uint8_t> long_text = {1, 0};
  long_text.insert(long_text.end(), 300, '\x01');
  ASSERT_TRUE(DecodeChatLine(long_text.data(), long_text.size(), &line));
  EXPECT_EQ(line.text, std::string(200, '?'));

  const uint8_t one_byte[] = {1};
  const uint8_t name_cut[] = {1, 4, 'a', 'b'};
  EXPECT_FALSE(DecodeChatLine(one_byte, sizeof one_byte, &line));
  EXPECT_FALSE(DecodeChatLine(name_cut, sizeof name_cut, &line));
}

}  // namespace
}  // namespace netplay
