/*
 * Checks how the launcher builds the command lines for its two children, the game and the online
 * client, and which page a page key leads to. The quoting rules are tested first because the
 * single-string builders rely on them for names and folders with spaces or quotes. The list
 * builders must give the same arguments unquoted, one per element. Each test runs a table of
 * inputs through functions that return a value, and the tests share no state.
 */
#include "launcher/game_arguments.h"

#include <gtest/gtest.h>

#include "launcher/pages/page_keys.h"

namespace launcher {
namespace {

// An empty argument needs quotes or it would vanish from the command line. Backslashes are special
// only in front of a quote: at the end of a quoted argument they are doubled, since a single one
// would escape the closing quote and join the next argument on.
TEST(QuoteArgumentTest, Rules) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"C:\\Games\\Quintora", "C:\\Games\\Quintora"},  // backslashes alone need nothing
      {"", "\"\""},
      {"two words", "\"two words\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                          // a run before a quote: 2n + 1
      {"C:\\Program Files\\", "\"C:\\Program Files\\\\\""},  // a run at the end doubles
      {"dir with\\\\two\\\\", "\"dir with\\\\two\\\\\\\\\""},
      {"a b\\c", "\"a b\\c\""},  // a run before another character stays
      {"caf\xC3\xA9 au lait", "\"caf\xC3\xA9 au lait\""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(QuoteArgument(in), out) << in;
}

// Separators at the end are dropped unless the path is too short to lose them: "D:\" must keep its
// own, because "D:" means the current folder of that drive. The length is counted in UTF-16 units,
// so the two accented letters and a slash make 3 and stay whole, where their 5 bytes would not.
// Quotes go around the whole argument, option name included.
TEST(GameArgumentsTest, LocalAndHostedPlay) {
  struct Case {
    bool hosting;
    std::string payload, folder, expected;
  };
  const Case cases[] = {
      {false, "", "", ""},
      {false, "", "D:\\Quintora\\", "--game_data_root=D:\\Quintora"},
      {false, "", "D:\\Quintora\\\\/", "--game_data_root=D:\\Quintora"},
      {false, "", "D:\\", "--game_data_root=D:\\"},
      {false, "", "D:/", "--game_data_root=D:/"},
      {false, "", "/", "--game_data_root=/"},
      {false, "", "/home/ann/games/", "--game_data_root=/home/ann/games"},
      {false, "", "D:\\My Games\\Quintora\\", "\"--game_data_root=D:\\My Games\\Quintora\""},
      {false, "", "\xC3\xA9\xC3\xA9/", "--game_data_root=\xC3\xA9\xC3\xA9/"},  // 3 UTF-16 units
      {true, "Alice's game", "", "--net_host \"--net_lobby=Alice's game\""},
      {true, "Ann", "", "--net_host --net_lobby=Ann"},
      {true, "The \"best\" game", "", "--net_host \"--net_lobby=The \\\"best\\\" game\""},
      {true, "", "", "--net_host"},
      {true, "Ann", "/g", "--net_host --net_lobby=Ann --game_data_root=/g"},
      {false, "Ann", "", "--net_lobby=Ann"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildGameArguments(c.hosting, c.payload, c.folder), c.expected)
        << c.payload << " | " << c.folder;
  }
  // Each element is already one argument, so the space in the name needs no quotes, but the folder
  // still loses its last slash.
  EXPECT_EQ(GameArgumentList(true, "Alice's game", "/games/"),
            (std::vector<std::string>{"--net_host", "--net_lobby=Alice's game",
                                      "--game_data_root=/games"}));
}

// Port 27360 is left out as the default. An IPv6 address gets brackets only when a port follows,
// as the port would otherwise read as one more group of the address. Seat 0 and wait 0 drop their
// options, while an empty name is still passed, as a quoted empty argument.
TEST(ClientArgumentsTest, AddressesSeatsAndWaits) {
  struct Case {
    JoinedLobby lobby;
    std::string name;
    int seat, wait;
    std::string expected;
  };
  const Case cases[] = {
      {{"192.168.1.20", 27360}, "Ann", 2, 90, "--join 192.168.1.20 --name Ann --slot 2 --wait 90"},
      {{"192.168.1.20", 4000},
       "Ann",
       1,
       90,
       "--join 192.168.1.20:4000 --name Ann --slot 1 --wait 90"},
      {{"2001:db8::5", 4000},
       "Ann",
       3,
       90,
       "--join [2001:db8::5]:4000 --name Ann --slot 3 --wait 90"},
      {{"2001:db8::5", 27360}, "Ann", 3, 90, "--join 2001:db8::5 --name Ann --slot 3 --wait 90"},
      {{"games.example", 27361}, "Ann", 0, 0, "--join games.example:27361 --name Ann"},
      {{"10.0.0.1", 27360}, "Ann Lee", 0, 0, "--join 10.0.0.1 --name \"Ann Lee\""},
      {{"10.0.0.1", 27360}, "Ann", 0, 90, "--join 10.0.0.1 --name Ann --wait 90"},
      {{"10.0.0.1", 27360}, "Ann", 2, 0, "--join 10.0.0.1 --name Ann --slot 2"},
      {{"10.0.0.1", 1}, "", 0, 0, "--join 10.0.0.1:1 --name \"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BuildClientArguments(c.lobby, c.name, c.seat, c.wait), c.expected) << c.expected;
  }
  EXPECT_EQ(ClientArgumentList({"10.0.0.1", 27360}, "Ann Lee", 2, 90),
            (std::vector<std::string>{"--join", "10.0.0.1", "--name", "Ann Lee", "--slot", "2",
                                      "--wait", "90"}));
}

// Pages run in a ring of four, and steps longer than the ring wrap too: Play is 0, so -6 lands on
// 2, the Join page. In C++ -6 % 4 is -2, so a plain remainder would not do. No value means that
// the page stays as it is, which differs from page 0.
TEST(PageKeysTest, StepsWrapAndLocksHold) {
  struct Case {
    int page, step;
    bool locked;
    std::optional<int> expected;
  };
  const Case cases[] = {
      {kPageSettings, +1, false, kPagePlay},  // RB on Settings shows Play
      {kPagePlay, -1, false, kPageSettings},  // LB on Play shows Settings
      {kPagePlay, +1, false, kPageHostOnline},   {kPageJoinOnline, -1, false, kPageHostOnline},
      {kPagePlay, 0, false, std::nullopt},  // LB and RB in one frame
      {kPagePlay, +1, true, std::nullopt},  // a join or lobby holds the page
      {kPageHostOnline, -1, true, std::nullopt}, {kPagePlay, +2, false, kPageJoinOnline},
      {kPagePlay, -3, false, kPageHostOnline},   {kPagePlay, -6, false, kPageJoinOnline},
      {kPageSettings, +5, false, kPagePlay},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageAfterKeys(c.page, c.step, c.locked), c.expected)
        << c.page << " " << c.step << " " << c.locked;
  }
}

}  // namespace
}  // namespace launcher
