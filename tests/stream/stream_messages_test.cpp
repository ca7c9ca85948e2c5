/*
 * Pins the byte layouts of the stream's messages and the rules for names inside them. Most tests
 * encode a value, compare the bytes or their count with hand-worked ones, then parse them back and
 * also try payloads cut too short. The parsers return an empty result for those, so a cut payload
 * must fail as a whole and not yield a half-filled value. Name cleaning is tested alone first and
 * then through a roster round trip.
 */
#include "netplay/stream/stream_messages.h"

#include <gtest/gtest.h>

#include "netplay/stream/pad_state.h"
#include "netplay/stream/player_name.h"
#include "netplay/stream/roster.h"

namespace netplay {
namespace {

TEST(CleanPlayerName, CutsReplacesControlBytesAndFallsBack) {
  // Bytes below 0x20 turn into '?', while 0x7f and the bytes above it pass unchanged. The literals
  // are split after \x1f because a following 'd' would be read as another hex digit.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", "Player"},
      {"Ann", "Ann"},
      {std::string(40, 'x'), std::string(32, 'x')},
      {"a\tb\nc\x1f"
       "d\x7f\xc3\xa9",
       "a?b?c?d\x7f\xc3\xa9"},
      {std::string("\0", 1), "?"},
      // A two-byte character across the 32-byte cut loses its second byte.
      {std::string(31, 'y') + "\xc3\xa9", std::string(31, 'y') + "\xc3"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanPlayerName(c.in), c.out) << c.in;
}

TEST(PadState, LittleEndianLayoutOfTheGamepadRecord) {
  // Low byte first: -32768 is 0x8000 and gives 00 80, -2 gives fe ff, and 258 is 0x0102 and gives
  // 02 01. The two triggers, 7 and 250, take one byte each.
  PadState pad{kPadA | kPadStart, 7, 250, -32768, 32767, -2, 258};
  uint8_t bytes[kPadStateSize];
  EncodePadState(pad, bytes);
  const uint8_t expected[kPadStateSize] = {0x10, 0x10, 7,    250,  0x00, 0x80,
                                           0xff, 0x7f, 0xfe, 0xff, 0x02, 0x01};
  EXPECT_TRUE(std::equal(bytes, bytes + kPadStateSize, expected));
  EXPECT_EQ(DecodePadState(bytes), pad);
}

TEST(Roster, RoundTripsAndIsRefusedWhenCutShort) {
  Roster roster;
  roster.present = {true, false, true, true};
  roster.name = {"Host", "", "Bea", "Cy"};
  const std::vector<uint8_t> bytes = EncodeRoster(roster);
  // Each of the four entries takes two bytes besides its name, free seats too, so 8 + 4 + 3 + 2 =
  // 17.
  EXPECT_EQ(bytes.size(), 8u + 4 + 3 + 2);
  EXPECT_EQ(ParseRoster(bytes.data(), bytes.size()), roster);
  // Every shorter payload misses part of an entry, the third name included.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(ParseRoster(bytes.data(), cut)) << cut;
  }
  // Bytes after the fourth entry are ignored; any non-zero byte means present.
  std::vector<uint8_t> longer = bytes;
  // The first entry fills bytes 0 to 5, two plus "Host", so byte 6 is seat 1's presence flag, sent
  // as absent.
  longer[6] = 9;  // seat 1, after "Host"
  longer.push_back(0xEE);
  const auto parsed = ParseRoster(longer.data(), longer.size());
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->present[1]);
}

TEST(Roster, NamesAreCleanedAsTheHostCleansThem) {
  Roster sent;
  sent.present = {true, true, true, false};
  sent.name = {"Host\x1b]0;title\x07", std::string(40, 'n'), "", ""};
  const std::vector<uint8_t> bytes = EncodeRoster(sent);
  const auto got = ParseRoster(bytes.data(), bytes.size());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->name[0], "Host?]0;title?");
  EXPECT_EQ(got->name[1], std::string(32, 'n'));
  EXPECT_EQ(got->name[2], "Player") << "a present seat always has a name";
  EXPECT_EQ(got->name[3], "") << "a free seat stays nameless";
}

TEST(Hello, NeedsMoreThanFourBytes) {
  const std::vector<uint8_t> bytes = EncodeHello({2, 3, "Dee"});
  EXPECT_EQ(bytes, (std::vector<uint8_t>{2, 0, 0, 0, 3, 'D', 'e', 'e'}));
  // Four bytes hold just the version; the fifth, the seat, is required, and the name is whatever
  // follows, possibly nothing.
  for (size_t size : {0u, 4u}) EXPECT_FALSE(ParseHello(bytes.data(), size));
  const auto five = ParseHello(bytes.data(), 5);
  ASSERT_TRUE(five);
  EXPECT_EQ(five->version, 2u);
  EXPECT_EQ(five->wanted_seat, 3);
  EXPECT_EQ(five->name, "");
  EXPECT_EQ(ParseHello(bytes.data(), bytes.size())->name, "Dee");
}

TEST(VideoHeader, NineBytesBeforeThePicture) {
  const uint8_t picture[] = {0, 0, 1, 0x65};
  // 1280 is 0x0500, so bytes 0 and 1 are 00 05; 720 is 0x02D0, so bytes 4 and 5 are D0 02. Byte 8
  // is the keyframe flag.
  const auto bytes = EncodeVideoFrame({1280, 720, true}, picture, sizeof picture);
  ASSERT_EQ(bytes.size(), kVideoHeaderSize + 4);
  EXPECT_EQ(bytes[0], 0x00);
  EXPECT_EQ(bytes[1], 0x05);
  EXPECT_EQ(bytes[4], 0xD0);
  EXPECT_EQ(bytes[5], 0x02);
  EXPECT_EQ(bytes[8], 1);
  const auto header = ParseVideoHeader(bytes.data(), bytes.size());
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, 1280u);
  EXPECT_EQ(header->height, 720u);
  EXPECT_TRUE(header->keyframe);
  EXPECT_FALSE(ParseVideoHeader(bytes.data(), kVideoHeaderSize - 1));
}

}  // namespace
}  // namespace netplay
