// Wrapping the lobby screen's lines only at spaces, so that an address stays whole.
#include "launcher/pages/wrap_at_spaces.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

using Lines = std::vector<std::string>;

TEST(WrapAtSpaces, BreaksOnlyAtSpaces) {
  const struct {
    const char* text;
    float width;
    Lines lines;
  } cases[] = {
      {"or use 10.213.9.1).", 12, {"or use", "10.213.9.1)."}},
      {"short", 12, {"short"}},
      {"a b c d", 3, {"a b", "c d"}},
      {"averyveryverylongword x", 5, {"averyveryverylongword", "x"}},
      {"one\ntwo three", 20, {"one", "two three"}},
      {"", 10, {""}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapAtSpaces(c.text, c.width,
                           [](const std::string& s) { return static_cast<float>(s.size()); }),
              c.lines)
        << c.text;
  }
}

}  // namespace
}  // namespace launcher
