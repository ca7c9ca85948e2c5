/*
 * Checks the short codes that carry an IPv4 address and a port, and the wider parser that also
 * takes addresses and host names. A code is ten base-32 digits holding 48 bits, the address above
 * the port, so the first digit carries only three bits and cannot exceed 7. The tests go from
 * fixed examples through accepted and refused spellings to a round trip, then try the join target
 * parser on a table of inputs.
 */
#include "netplay/lobby/join_code.h"

#include <gtest/gtest.h>

#include "netplay/lobby/join_target.h"
#include "platform/socket.h"

namespace netplay {
namespace {

TEST(JoinCode, WorkedExamples) {
  // The last three digits hold the low 15 bits of the port: T, Q and 0 count 26, 23 and 0, and 26
  // * 1024 + 23 * 32 + 0 = 27360. The port's top bit is the lowest bit of the digit before them.
  EXPECT_EQ(MakeJoinCode("203.0.113.7", 27360), "6B01R-GETQ0");
  EXPECT_EQ(MakeJoinCode("192.168.1.10", 27360), "60N00-GMTQ0");
  EXPECT_EQ(MakeJoinCode("0.0.0.0", 1), "00000-00001");
  EXPECT_EQ(MakeJoinCode("255.255.255.255", 65535), "7ZZZZ-ZZZZZ");
  for (const char* not_ipv4 : {"example.com", "::1", "fe80::1", "", "1.2.3", "1.2.3.256"}) {
    EXPECT_EQ(MakeJoinCode(not_ipv4, 27360), "") << not_ipv4;
  }
}

TEST(JoinCode, AcceptedSpellings) {
  const JoinTarget expected{"203.0.113.7", 27360};
  // Case, spaces and dashes do not matter, wherever they stand, and the letter O reads as 0.
  for (const char* text : {"6B01R-GETQ0", "6b01r-getq0", "6B01RGETQ0", " 6B01R - GETQ0 ",
                           "6BO1R-GETQO", "--6B01R GETQ0"}) {
    EXPECT_EQ(ParseJoinCode(text), expected) << text;
  }
  // I and L read as 1.
  EXPECT_EQ(ParseJoinCode("6B0IR-GETQ0"), ParseJoinCode("6B01R-GETQ0"));
  EXPECT_EQ(ParseJoinCode("6B0lR-GETQ0"), ParseJoinCode("6B01R-GETQ0"));
}

TEST(JoinCode, Refused) {
  // Refused here are wrong lengths, first digits above 7, a port of zero (GE000), the letter U,
  // and a tab or underscore as separator.
  for (const char* text : {"", "6B01R-GETQ", "6B01R-GETQ00", "8B01R-GETQ0", "ZB01R-GETQ0",
                           "6B01R-GE000", "6B01R-GETQU", "6B01R\tGETQ0", "6B01R_GETQ0"}) {
    EXPECT_FALSE(ParseJoinCode(text)) << text;
  }
  // The explicit length of 12 keeps the null character in the string; without it the text would
  // end after the eleventh character and be a valid code.
  EXPECT_FALSE(ParseJoinCode(std::string("6B01R-GETQ0\0", 12)));
  // A port of zero: the low 16 bits all clear.
  EXPECT_FALSE(ParseJoinCode(MakeJoinCode("203.0.113.7", 0)));
}

TEST(JoinCode, EveryCodeOfAnAddressDecodesBack) {
  // Includes addresses with high and low leading bytes and both ends of the port range from 1. The
  // result is compared as text, so the address must come back in the spelling Ipv4ToText gives.
  for (uint32_t ip : {0x01020304u, 0x7F000001u, 0xC0A8010Au, 0xFFFFFFFEu}) {
    for (uint16_t port : {1, 80, 27360, 65535}) {
      const std::string text = platform::Ipv4ToText(ip);
      EXPECT_EQ(ParseJoinCode(MakeJoinCode(text, port)), (JoinTarget{text, port}));
    }
  }
}

TEST(JoinTarget, Table) {
  struct Case {
    const char* text;
    std::optional<JoinTarget> target;
  };
  // An input without a port gets 27360. Several colons outside brackets are read as an IPv6
  // address, so a port after one needs the brackets. Blanks around the text are dropped, even the
  // tab that ParseJoinCode refuses inside a code.
  const Case cases[] = {
      {"6B01R-GETQ0", JoinTarget{"203.0.113.7", 27360}},
      {"  6b01r-getq0\t", JoinTarget{"203.0.113.7", 27360}},
      {"192.168.1.20", JoinTarget{"192.168.1.20", 27360}},
      {"192.168.1.20:4000", JoinTarget{"192.168.1.20", 4000}},
      {" gamebox ", JoinTarget{"gamebox", 27360}},
      {"gamebox:65535", JoinTarget{"gamebox", 65535}},
      {"fe80::1", JoinTarget{"fe80::1", 27360}},
      {"::1", JoinTarget{"::1", 27360}},
      {"[2001:db8::10]:27361", JoinTarget{"2001:db8::10", 27361}},
      {" [2001:db8::10] ", JoinTarget{"2001:db8::10", 27360}},
      {"[2001:db8::10]:", std::nullopt},
      {"[2001:db8::10]27361", std::nullopt},
      {"[2001:db8::10:27361", std::nullopt},
      {"[]:27361", std::nullopt},
      {"[[::1]]:27361", std::nullopt},
      {"[::1]:0", std::nullopt},
      // Ten base-32 digits with a dot are a host name, not a code.
      {"6B01R.GETQ0", JoinTarget{"6B01R.GETQ0", 27360}},
      {"192.168.1.20:0", std::nullopt},
      {"192.168.1.20:65536", std::nullopt},
      {"192.168.1.20:", std::nullopt},
      {":4000", std::nullopt},
      {"192.168.1.20:40a0", std::nullopt},
      {"192.168.1.20:000080", std::nullopt},
      {"two words", std::nullopt},
      {"a\tb", std::nullopt},
      {"\"quoted\"", std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseJoinTarget(c.text), c.target) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace netplay
