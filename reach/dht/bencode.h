// Reading bencode, the encoding of every DHT message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reach {

enum class BencodeKind { kInteger, kString, kList, kDict };

struct BencodeEntry;

struct BencodeValue {
  BencodeKind kind = BencodeKind::kString;
  int64_t integer = 0;
  std::string text;  // any bytes, NUL included
  std::vector<BencodeValue> list;
  // In input order; keys are not sorted and a repeated key stays as a second entry.
  std::vector<BencodeEntry> dict;
};

struct BencodeEntry {
  std::string key;
  BencodeValue value;
};

using BencodeDict = std::vector<BencodeEntry>;

// Reads one item at *cursor (depth 0 for the top level) and moves the cursor past it. Accepts
// non-canonical forms (any key order, leading zeros); items may nest to depth 8. On failure the
// cursor and value are left half-done and must be thrown away.
bool ParseBencode(std::string_view input, size_t* cursor, BencodeValue* value, int depth);

// The first entry with this key, or nullptr. Later entries with the same key are never looked at.
const BencodeValue* DictFind(const BencodeDict& dict, std::string_view key);

// The first entry's text when it is a string; empty otherwise, also when the key is absent.
std::string DictString(const BencodeDict& dict, std::string_view key);

}  // namespace reach
