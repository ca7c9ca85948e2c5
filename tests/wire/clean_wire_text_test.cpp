/*
 * Runs CleanWireText over a table: bytes below 0x20 become question marks, text is cut at the byte
 * limit, and the fallback replaces an empty result.
 */
#include "netplay/wire/clean_wire_text.h"

#include <gtest/gtest.h>

namespace netplay {
namespace {

TEST(CleanWireText, Table) {
  // 0x7f passes unchanged, and a limit of 0 leaves nothing.
  struct Case {
    std::string text;
    size_t limit;
    std::string fallback, want;
  } cases[] = {
      {"Ann", 32, "Player", "Ann"},
      {"", 32, "Player", "Player"},
      {"a\nb", 32, "Player", "a?b"},
      {std::string(40, 'x'), 32, "Player", std::string(32, 'x')},
      {std::string("\x01\x1f\x7f", 3), 200, "", "??\x7f"},
      {std::string("\0", 1), 200, "", "?"},
      {"\xc3\xa9", 1, "", "\xc3"},  // a byte limit may cut a UTF-8 sequence
      {"anything", 0, "Quintora", "Quintora"},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanWireText(c.text, c.limit, c.fallback), c.want);
}

}  // namespace
}  // namespace netplay
