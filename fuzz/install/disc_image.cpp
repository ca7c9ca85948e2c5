// The disc image reader on arbitrary small images: the input is the image from its volume
// descriptor on (offset 0x10000 at partition base 0), with zeros before it, so every table,
// entry and header that a field points at can be the fuzzer's own bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "install/disc_image.h"

namespace {

constexpr uint64_t kDescriptor = 0x10000;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t length = kDescriptor + size;
  auto read = [&](uint64_t offset, void* out, size_t count) -> size_t {
    if (offset >= length) return 0;
    count = static_cast<size_t>(std::min<uint64_t>(count, length - offset));
    uint8_t* to = static_cast<uint8_t*>(out);
    size_t zeros = offset < kDescriptor ? std::min<size_t>(count, kDescriptor - offset) : 0;
    std::memset(to, 0, zeros);
    if (count > zeros)
      std::memcpy(to + zeros, data + (offset + zeros - kDescriptor), count - zeros);
    return count;
  };
  std::string error;
  std::optional<install::DiscContents> contents = install::LocateGameFiles(read, &error);
  // Either all five files, or a text saying why not.
  if (contents ? contents->files.size() != install::kRequiredDiscFiles.size() : error.empty()) {
    __builtin_trap();
  }
  return 0;
}
