// Arbitrary bytes through the bencode reader, at every depth, and the key lookup on the result.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "reach/dht/bencode.h"

namespace {

size_t Walk(const reach::BencodeValue& v) {
  size_t n = v.text.size();
  for (const auto& item : v.list) n += Walk(item);
  for (const auto& entry : v.dict) n += entry.key.size() + Walk(entry.value);
  if (v.kind == reach::BencodeKind::kDict) n += reach::DictString(v.dict, "t").size();
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (int depth = 0; depth < 10; depth += 4) {
    reach::BencodeValue value;
    size_t cursor = 0;
    if (reach::ParseBencode(input, &cursor, &value, depth)) {
      if (cursor > size) __builtin_trap();
      Walk(value);
    }
  }
  return 0;
}
