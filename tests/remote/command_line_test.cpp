/*
 * Runs ParseCommandLine and ParseJoinAddress over tables of inputs and compares the results field
 * by field. Argument lists start at the first option, without the program's name. The rows pin
 * down failures as closely as successes: a line that ends in the usage mode still has its name,
 * port, slot and wait checked, so what was parsed and what kept its default both count. The usage
 * text is compared whole, and the tests share no state.
 */
#include "remote/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace remote {
namespace {

// One argument list and the result it must give. Rows fill the fields by position, so a new field
// belongs at the end or every row has to change.
struct LineCase {
  std::vector<std::string> args;
  Mode mode;
  std::string host;
  uint16_t join_port;
  uint16_t port;
  std::string name;
  // Slot and wait are read leniently, unlike ports: "abc" gives slot 0 and the line stays valid,
  // while --port x turns the whole line into usage. No range is applied to them here either, as a
  // wait of -5 comes through unchanged.
  int slot;
  int wait;
};

TEST(CommandLine, Table) {
  // The two lengths sit on either side of the limit: 511 characters are accepted as a name, 512
  // give usage and leave the name at its default. The limit holds for an argument that would
  // otherwise be ignored, too.
  const std::string long_arg(512, 'a');
  const std::string longest_arg(511, 'a');
  const LineCase cases[] = {
      {{}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--join"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--join", ""}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--name", "Ann"}, Mode::kUsage, "", 27360, 27360, "Ann", 0, 0},
      {{"--join", "192.168.1.5"}, Mode::kJoin, "192.168.1.5", 27360, 27360, "Player", 0, 0},
      {{"--join", "192.168.1.5:4000"}, Mode::kJoin, "192.168.1.5", 4000, 27360, "Player", 0, 0},
      // Options in any order; --port never moves the join port.
      {{"--port", "5000", "--join", "host"}, Mode::kJoin, "host", 27360, 5000, "Player", 0, 0},
      {{"--name", "Ben", "--slot", "2", "--wait", "90", "--join", "h"},
       Mode::kJoin,
       "h",
       27360,
       27360,
       "Ben",
       2,
       90},
      // Leading digits only, after white space and an optional sign.
      {{"--join", "h", "--slot", "  3x", "--wait", "-5"},
       Mode::kJoin,
       "h",
       27360,
       27360,
       "Player",
       3,
       -5},
      {{"--join", "h", "--slot", "abc", "--wait", "+7s"},
       Mode::kJoin,
       "h",
       27360,
       27360,
       "Player",
       0,
       7},
      {{"--join", "h", "--wait", "99999999999"},
       Mode::kJoin,
       "h",
       27360,
       27360,
       "Player",
       0,
       2147483647},
      // A value-taking option at the end takes an empty value.
      {{"--join", "h", "--slot"}, Mode::kJoin, "h", 27360, 27360, "Player", 0, 0},
      {{"--join", "h", "--name"}, Mode::kJoin, "h", 27360, 27360, "", 0, 0},
      // The option word is consumed as the value when it follows a value-taking option.
      {{"--name", "--join", "h"}, Mode::kUsage, "", 27360, 27360, "--join", 0, 0},
      // Unknown arguments are ignored.
      {{"-x", "--joinx", "--test-host", "extra"},
       Mode::kTestHost,
       "",
       27360,
       27360,
       "Player",
       0,
       0},
      // The later of --join and --test-host decides.
      {{"--join", "h", "--test-host"}, Mode::kTestHost, "h", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--join", "h"}, Mode::kJoin, "h", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--port", "0"}, Mode::kTestHost, "", 27360, 0, "Player", 0, 0},
      {{"--test-host", "--port", "65535junk"}, Mode::kTestHost, "", 27360, 65535, "Player", 0, 0},
      // Ports that are no 16-bit number, and over-long arguments, give the usage box.
      {{"--test-host", "--port", "65536"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--port", "-1"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--port", "x"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--port"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--port", "99999999999999999999999"},
       Mode::kUsage,
       "",
       27360,
       27360,
       "Player",
       0,
       0},
      {{"--join", "h:70000"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--join", "h:"}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--name", long_arg}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", long_arg}, Mode::kUsage, "", 27360, 27360, "Player", 0, 0},
      {{"--test-host", "--name", longest_arg},
       Mode::kTestHost,
       "",
       27360,
       27360,
       longest_arg,
       0,
       0},
  };
  for (const LineCase& c : cases) {
    std::string shown;
    // Each argument is cut to 20 characters so that the 511 and 512 character ones don't flood a
    // failure message. The brackets make empty arguments and leading spaces visible.
    for (const auto& a : c.args) shown += "[" + a.substr(0, 20) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode);
    // Host and join port are compared in join mode only. The values that other rows list for them,
    // such as "h" in the row where --test-host comes last, are not checked.
    if (c.mode == Mode::kJoin) {
      EXPECT_EQ(line.join_host, c.host);
      EXPECT_EQ(line.join_port, c.join_port);
    }
    // These hold in every mode. For --port 65536 the row expects 27360, so a rejected port must
    // leave the default in place and not a truncated number.
    EXPECT_EQ(line.port, c.port);
    EXPECT_EQ(line.name, c.name);
    EXPECT_EQ(line.slot, c.slot);
    EXPECT_EQ(line.wait, c.wait);
  }
}

// Without brackets, a single colon splits off a port, but several colons make the whole text an
// IPv6 host: "fe80::1:2" keeps its ":2" and gets port 27360. With brackets, the host is what lies
// inside them, and a port counts only when a colon follows the closing one directly, so "[::1]x:5"
// also gets 27360.
TEST(CommandLine, JoinAddressForms) {
  struct AddressCase {
    std::string address;
    std::string host;
    uint16_t port;
    // False when the text after the port colon is no 16-bit number; the host is still filled in.
    // Port 0 is accepted.
    bool ok;
  };
  const AddressCase cases[] = {
      {"192.168.1.5", "192.168.1.5", 27360, true},
      {"192.168.1.5:4000", "192.168.1.5", 4000, true},
      {"[::1]:4000", "::1", 4000, true},
      {"::1", "::1", 27360, true},
      {"fe80::1:2", "fe80::1:2", 27360, true},
      {"[::1]:", "::1", 27360, true},
      {"[::1]", "::1", 27360, true},
      {"[::1]x:5", "::1", 27360, true},
      {"[::1", "::1", 27360, true},
      {"[]", "", 27360, true},
      {"example.org:27361", "example.org", 27361, true},
      {"host:0", "host", 0, true},
      {"host:abc", "host", 27360, false},
      {"[::1]:65536", "::1", 27360, false},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.address);
    const JoinAddress a = ParseJoinAddress(c.address);
    EXPECT_EQ(a.host, c.host);
    EXPECT_EQ(a.ok, c.ok);
    // After a failure the port is not compared, so the 27360 in those rows is only a filler.
    if (c.ok) {
      EXPECT_EQ(a.port, c.port);
    }
  }
}

TEST(CommandLine, UsageTextHasBothFormsAndTheStatisticsOption) {
  // STREQ compares the characters; EXPECT_EQ on C strings would compare pointers.
  EXPECT_STREQ(kUsageText,
               "quintora_net --join <address>[:port] [--name <name>] [--slot <1-3>] "
               "[--wait <seconds>]\nquintora_net --test-host [--port <port>] [--name <name>]\n"
               "--stats starts join mode with the statistics shown; F3 shows or hides them");
}

// The flag takes effect before or after --join and leaves the next argument alone, so --join
// directly after it still works. After --name it is just the name, and the statistics stay off.
// Alone it is recorded, but the mode remains usage.
TEST(CommandLine, StatsOptionTakesNoValue) {
  struct StatsCase {
    std::vector<std::string> args;
    Mode mode;
    bool stats;
    std::string name;
  } cases[] = {
      {{"--join", "h"}, Mode::kJoin, false, "Player"},
      {{"--stats", "--join", "h", "--name", "Ann"}, Mode::kJoin, true, "Ann"},
      {{"--join", "h", "--stats"}, Mode::kJoin, true, "Player"},
      {{"--name", "--stats", "--join", "h"}, Mode::kJoin, false, "--stats"},
      {{"--stats"}, Mode::kUsage, true, "Player"},
  };
  for (const StatsCase& c : cases) {
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.mode, c.mode);
    EXPECT_EQ(line.stats, c.stats);
    EXPECT_EQ(line.name, c.name);
  }
}

}  // namespace
}  // namespace remote
