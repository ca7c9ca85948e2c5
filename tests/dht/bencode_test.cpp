#include "reach/dht/bencode.h"

#include <gtest/gtest.h>

namespace reach {
namespace {

bool Parses(std::string_view input, BencodeValue* value = nullptr, size_t* end = nullptr) {
  BencodeValue scratch;
  size_t cursor = 0;
  const bool ok = ParseBencode(input, &cursor, value ? value : &scratch, 0);
  if (end) *end = cursor;
  return ok;
}

TEST(Bencode, AcceptsAndRefusesByTheReadersRules) {
  struct Case {
    std::string input;
    bool ok;
  };
  const Case cases[] = {
      {"0:", true},          {"4:spam", true},       {"5:spam", false},
      {"4spam", false},      {"ie", true},           {"i-3e", true},
      {"i12", false},        {"le", true},           {"l4:spam", false},
      {"d", false},          {"di1e4:spame", false}, {"d1:ai1ee", true},
      {"d1:ae", false},      {"x", false},           {"", false},
      {"007:abcdefg", true}, {"i007e", true},        {"d1:b0:1:a0:e", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Parses(c.input), c.ok) << c.input;
}

TEST(Bencode, ReadsIntegersAsStrtollDoes) {
  const std::pair<std::string, int64_t> cases[] = {
      {"ie", 0},
      {"i-0e", 0},
      {"i+7e", 7},
      {"i-42e", -42},
      {"i12abe", 12},
      {"i0042e", 42},
      {"i9223372036854775807e", INT64_MAX},
      {"i99999999999999999999e", INT64_MAX},
      {"i-9223372036854775808e", INT64_MIN},
  };
  for (const auto& [input, expected] : cases) {
    BencodeValue v;
    ASSERT_TRUE(Parses(input, &v)) << input;
    EXPECT_EQ(v.kind, BencodeKind::kInteger);
    EXPECT_EQ(v.integer, expected) << input;
  }
}

TEST(Bencode, StringsKeepEveryByteAndTheCursorStopsAfterTheItem) {
  BencodeValue v;
  size_t end = 0;
  const std::string input("3:a\0bXYZ", 8);
  ASSERT_TRUE(Parses(input, &v, &end));
  EXPECT_EQ(v.text, std::string("a\0b", 3));
  EXPECT_EQ(end, 5u);
}

TEST(Bencode, NineNestedListsParseTenDoNot) {
  auto nested = [](int n) { return std::string(n, 'l') + std::string(n, 'e'); };
  EXPECT_TRUE(Parses(nested(9)));
  EXPECT_FALSE(Parses(nested(10)));
  // At depth 8 only leaves parse.
  EXPECT_TRUE(Parses(std::string(8, 'l') + "i1e" + std::string(8, 'e')));
  EXPECT_FALSE(Parses(std::string(9, 'l') + "i1e" + std::string(9, 'e')));
}

TEST(Bencode, DictionariesKeepOrderAndRepeatsAndLookupTakesTheFirst) {
  BencodeValue v;
  ASSERT_TRUE(Parses("d1:t2:ab1:ai5e1:t2:cd1:x3:xyze", &v));
  ASSERT_EQ(v.kind, BencodeKind::kDict);
  ASSERT_EQ(v.dict.size(), 4u);
  EXPECT_EQ(v.dict[1].key, "a");
  EXPECT_EQ(DictString(v.dict, "t"), "ab");
  EXPECT_EQ(DictString(v.dict, "a"), "");  // an integer
  EXPECT_EQ(DictString(v.dict, "missing"), "");
  // The first match decides even when a later one would fit.
  BencodeValue w;
  ASSERT_TRUE(Parses("d1:ki1e1:k3:abce", &w));
  EXPECT_EQ(DictString(w.dict, "k"), "");
}

}  // namespace
}  // namespace reach
