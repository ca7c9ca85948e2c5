/*
 * Reads bencode by recursive descent. ParseBencode picks the form from an item's first byte:
 * strings go to ParseString, integers to ReadInteger, and lists and dictionaries call ParseBencode
 * again for their members. The whole recursion shares one cursor, and a successful call leaves it
 * just past its item, where the next one starts. DictFind and DictString then search a parsed
 * dictionary from the front.
 */
#include "reach/dht/bencode.h"

#include <limits>

namespace reach {
namespace {

constexpr int kDepthLimit = 9;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign and digits as strtoll reads them, stopping at the first other byte, saturating on
// overflow; [begin, end) never runs past the item's 'e'.
int64_t ReadInteger(std::string_view input, size_t begin, size_t end) {
  bool negative = false;
  if (begin < end && (input[begin] == '-' || input[begin] == '+')) {
    negative = input[begin] == '-';
    ++begin;
  }
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : std::numeric_limits<int64_t>::max();
  for (size_t i = begin; i < end && IsDigit(input[i]); ++i) {
    const unsigned digit = static_cast<unsigned>(input[i] - '0');
    // Testing before multiplying keeps the sum within limit. For a positive number at
    // 922337203685477580, a next digit 7 gives exactly the maximum, while 8 saturates; once there,
    // further digits change nothing.
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (!negative) return static_cast<int64_t>(magnitude);
  // 2^63 has no positive int64_t to negate, so the minimum is returned directly.
  return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                          : -static_cast<int64_t>(magnitude);
}

bool ParseString(std::string_view input, size_t* cursor, BencodeValue* value) {
  const size_t colon = input.find(':', *cursor);
  if (colon == std::string_view::npos) return false;
  // Caps the length by the bytes after the colon: "5:abc" leaves 3, so 5 is refused.
  const size_t left = input.size() - colon - 1;
  size_t length = 0;
  for (size_t i = *cursor; i < input.size() && IsDigit(input[i]); ++i) {
    length = length * 10 + static_cast<size_t>(input[i] - '0');
    if (length > left) return false;  // also keeps the sum from overflowing
  }
  value->kind = BencodeKind::kString;
  value->text.assign(input.substr(colon + 1, length));
  *cursor = colon + 1 + length;
  return true;
}

}  // namespace

bool ParseBencode(std::string_view input, size_t* cursor, BencodeValue* value, int depth) {
  // Depths 0 to 8 pass, which bounds the recursion on hostile nesting.
  if (*cursor >= input.size() || depth >= kDepthLimit) return false;
  const char c = input[*cursor];
  if (IsDigit(c)) return ParseString(input, cursor, value);
  if (c == 'i') {
    const size_t end = input.find('e', *cursor);
    if (end == std::string_view::npos) return false;
    value->kind = BencodeKind::kInteger;
    value->integer = ReadInteger(input, *cursor + 1, end);
    *cursor = end + 1;
    return true;
  }
  if (c != 'l' && c != 'd') return false;
  value->kind = c == 'l' ? BencodeKind::kList : BencodeKind::kDict;
  ++*cursor;
  while (*cursor < input.size() && input[*cursor] != 'e') {
    if (value->kind == BencodeKind::kDict) {
      BencodeValue key;
      if (!ParseBencode(input, cursor, &key, depth + 1) || key.kind != BencodeKind::kString) {
        return false;
      }
      // The entry goes in first so its value is parsed in place; the nested call grows only that
      // value's own vectors, so the pointer stays valid.
      value->dict.push_back({std::move(key.text), BencodeValue{}});
      if (!ParseBencode(input, cursor, &value->dict.back().value, depth + 1)) return false;
    } else {
      value->list.emplace_back();
      if (!ParseBencode(input, cursor, &value->list.back(), depth + 1)) return false;
    }
  }
  // The loop also stops when input runs out: "li1e" ends with the cursor at 4, the size, and
  // fails.
  const bool closed = *cursor < input.size();
  ++*cursor;
  return closed;
}

const BencodeValue* DictFind(const BencodeDict& dict, std::string_view key) {
  for (const BencodeEntry& e : dict) {
    if (e.key == key) return &e.value;
  }
  return nullptr;
}

std::string DictString(const BencodeDict& dict, std::string_view key) {
  const BencodeValue* v = DictFind(dict, key);
  return v && v->kind == BencodeKind::kString ? v->text : std::string();
}

}  // namespace reach
