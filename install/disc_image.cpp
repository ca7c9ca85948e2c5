/*
 * Finds the required files of a disc image through a read callback, so the parsing never touches a
 * file itself. LocateGameFiles finds the volume, loads its root table in one read, walks that
 * table, matches the required names and then checks the title in the first file's header. Each
 * step needs the result of the one before, and the first failure ends the search with a text for
 * the player. File system fields are little-endian, while the executable's header is big-endian.
 */
#include "install/disc_image.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "platform/files.h"

namespace install {
namespace {

constexpr uint64_t kSectorSize = 2048;
constexpr uint64_t kVolumeDescriptorOffset = 0x10000;
// Tried in this order, and the first base with the magic 0x10000 bytes after it wins. Base
// 0x02080000, for example, is probed at 0x02090000.
constexpr std::array<uint64_t, 5> kPartitionBases = {0, 0x0FD90000, 0x0FDA0000, 0x02080000,
                                                     0x18300000};
constexpr std::string_view kVolumeMagic = "MICROSOFT*XBOX*MEDIA";
// Bounds the buffer allocated from a size that the image itself states, here to 16 MiB.
constexpr uint32_t kLargestRootTable = 0x1000000;
// Two 2-byte subtree links, a 4-byte sector, a 4-byte size, an attribute byte and a name length
// byte; the name follows.
constexpr size_t kEntryHeader = 14;
constexpr uint16_t kUnusedSlot = 0xFFFF;
constexpr uint8_t kDirectory = 0x10;
constexpr uint32_t kMostOptionalHeaders = 64;
constexpr uint32_t kExecutionInfoKey = 0x00040006;

const char kCutShort[] = "The disc image is cut short.";

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more would not
// fit a signed int.
uint32_t Le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint32_t Be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | static_cast<uint32_t>(p[3]);
}

bool ReadWhole(const ReadImageAt& read, uint64_t offset, void* out, size_t size) {
  return read(offset, out, size) == size;
}

// A base beyond the end of a smaller image just fails its read, and the next one is tried.
std::optional<uint64_t> FindPartitionBase(const ReadImageAt& read) {
  for (uint64_t base : kPartitionBases) {
    char magic[kVolumeMagic.size()];
    if (ReadWhole(read, base + kVolumeDescriptorOffset, magic, sizeof magic) &&
        std::string_view(magic, sizeof magic) == kVolumeMagic) {
      return base;
    }
  }
  return std::nullopt;
}

// Every non-directory entry of the root table. Entries are visited once each, however the
// subtree fields point, so a damaged or hostile table still ends.
std::vector<DiscFile> WalkRootTable(const std::vector<uint8_t>& table, uint64_t base) {
  std::vector<DiscFile> found;
  std::vector<size_t> stack = {0};
  std::unordered_set<size_t> visited;
  while (!stack.empty()) {
    size_t o = stack.back();
    stack.pop_back();
    // The bounds test comes first, so the fixed fields can be read below and only offsets inside
    // the table are remembered.
    if (o + kEntryHeader > table.size() || !visited.insert(o).second) continue;
    const uint8_t* entry = table.data() + o;
    uint16_t left = Le16(entry);
    uint16_t right = Le16(entry + 2);
    size_t name_length = entry[13];
    if (left == kUnusedSlot || o + kEntryHeader + name_length > table.size()) continue;
    if ((entry[12] & kDirectory) == 0) {
      // The sector counts from the partition base. The 64-bit sector size keeps the product from
      // wrapping: sector 3000000 lies 6144000000 bytes in.
      found.push_back(
          {std::string(reinterpret_cast<const char*>(entry + kEntryHeader), name_length),
           base + Le32(entry + 4) * kSectorSize, Le32(entry + 8)});
    }
    // Links count 4-byte units, so a link of 6 leads to byte 24. Zero means no subtree, as offset
    // 0 is the root entry.
    if (left != 0) stack.push_back(size_t{left} * 4);
    if (right != 0) stack.push_back(size_t{right} * 4);
  }
  return found;
}

// Folds ASCII letters only, whatever the locale; the required names are already in lower case.
std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// The title identifier from the executable's header; 0 whenever the header does not give one.
uint32_t ReadTitle(const ReadImageAt& read, const DiscFile& xex) {
  uint8_t header[24];
  if (xex.size < sizeof header || !ReadWhole(read, xex.offset, header, sizeof header) ||
      std::string_view(reinterpret_cast<const char*>(header), 4) != "XEX2") {
    return 0;
  }
  uint32_t count = std::min(Be32(header + 20), kMostOptionalHeaders);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t pair[8];
    // The 8-byte key and value pairs start after the 24-byte header, so pair 2 is read at byte 40
    // of the file.
    if (!ReadWhole(read, xex.offset + 24 + 8 * i, pair, sizeof pair)) return 0;
    if (Be32(pair) != kExecutionInfoKey) continue;
    // Held in 64 bits so that adding 16 below cannot wrap. In a file of 1000 bytes the last offset
    // accepted is 984.
    uint64_t at = Be32(pair + 4);
    uint8_t info[16];
    if (at + sizeof info > xex.size || !ReadWhole(read, xex.offset + at, info, sizeof info)) {
      return 0;
    }
    return Be32(info + 12);
  }
  return 0;
}

}  // namespace

uint32_t ExpectedTitleId() { return QUINTORA_TITLE_ID; }

std::string TitleText(uint32_t title) {
  // Eight digits and the terminator; 0x1A2B becomes "00001A2B".
  char text[9];
  std::snprintf(text, sizeof text, "%08X", title);
  return text;
}

std::optional<DiscContents> LocateGameFiles(const ReadImageAt& read, std::string* error) {
  std::optional<uint64_t> base = FindPartitionBase(read);
  if (!base) {
    *error = "That file isn't an Xbox 360 disc image.";
    return std::nullopt;
  }
  uint8_t root[8];
  if (!ReadWhole(read, *base + kVolumeDescriptorOffset + kVolumeMagic.size(), root, sizeof root)) {
    *error = kCutShort;
    return std::nullopt;
  }
  uint32_t root_sector = Le32(root);
  uint32_t root_size = Le32(root + 4);
  // Checked before the table is allocated, as the size comes straight from the image.
  if (root_size == 0 || root_size > kLargestRootTable) {
    *error = "The disc image's file table is damaged.";
    return std::nullopt;
  }
  std::vector<uint8_t> table(root_size);
  if (!ReadWhole(read, *base + root_sector * kSectorSize, table.data(), table.size())) {
    *error = kCutShort;
    return std::nullopt;
  }
  std::vector<DiscFile> found = WalkRootTable(table, *base);

  DiscContents contents;
  for (std::string_view required : kRequiredDiscFiles) {
    auto match = std::find_if(found.begin(), found.end(),
                              [&](const DiscFile& f) { return Lower(f.name) == required; });
    if (match == found.end()) {
      *error =
          "That disc image isn't Quintora for Xbox 360 (it has no " + std::string(required) + ").";
      return std::nullopt;
    }
    // Stored under the required spelling, so the copied file gets a lower-case name however the
    // disc spells it.
    contents.files.push_back({std::string(required), match->offset, match->size});
  }
  // The front entry is default.xex only because kRequiredDiscFiles lists it first; reordering that
  // list would break the title check.
  contents.title = ReadTitle(read, contents.files.front());
  if (contents.title != ExpectedTitleId()) {
    *error = "That disc image is a different game (title " + TitleText(contents.title) +
             "); this port needs Quintora (2008).";
    return std::nullopt;
  }
  return contents;
}

std::optional<DiscImage> ReadDiscImage(const std::string& path, std::string* error) {
  DiscImage image;
  // A folder opens for reading on some systems but is no disc image that could be opened.
  if (!platform::DirectoryExists(path)) image.file = platform::InputFile::Open(path);
  if (!image.file) {
    *error = "Couldn't open the disc image.";
    return std::nullopt;
  }
  platform::InputFile& file = *image.file;
  std::optional<DiscContents> contents = LocateGameFiles(
      [&file](uint64_t offset, void* out, size_t size) { return file.ReadAt(offset, out, size); },
      error);
  if (!contents) return std::nullopt;
  image.contents = std::move(*contents);
  return image;
}

}  // namespace install
