/*
 * Plans a disc image in memory, then writes it. A layout pass places the directory tables first
 * and the file data after them, taking sectors from one running counter, and patches each file's
 * entry once its data sector is known. Writing starts only after the layout has passed its size
 * check, so a table that is too large is refused before the output path is touched. Sector numbers
 * are relative to the partition base, which is added only for seeks and reported offsets.
 */
#include "tools/discgen/disc_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>

namespace discgen {
namespace {

constexpr uint64_t kSector = 2048;
constexpr uint64_t kVolumeDescriptor = 0x10000;
constexpr std::string_view kVolumeMagic = "MICROSOFT*XBOX*MEDIA";
constexpr uint32_t kExecutionInfoKey = 0x00040006;

void PutLe16(std::vector<uint8_t>& out, size_t at, uint16_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutBe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// An entry is 14 fixed bytes plus the name, rounded up to 4 because Link counts in 4-byte units.
// "default.xex" gives 14 + 11 = 25, so 28 bytes.
size_t EntryBytes(const FileRecipe& f) { return (14 + f.name.size() + 3) / 4 * 4; }

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Bytes that differ per file and per position, cheap enough for gigabytes.
void FillPattern(uint64_t seed, uint64_t position, uint8_t* out, size_t size) {
  for (size_t i = 0; i < size; ++i) {
    uint64_t p = position + i;
    // The eight bytes of one 8-byte group share x, and p % 8 picks one of them. The result depends
    // only on seed and absolute position, so the chunk size used for writing doesn't change the
    // data.
    uint64_t x = (p / 8 + 1) * 0x9E3779B97F4A7C15ull ^ seed * 0xC2B2AE3D27D4EB4Full;
    x ^= x >> 29;
    out[i] = static_cast<uint8_t>(x >> (8 * (p % 8)));
  }
}

class Layout {
 public:
  struct Table {
    uint64_t sector;
    std::vector<uint8_t> bytes;
  };
  struct Data {
    uint64_t sector;
    // Points into the caller's recipe, whose vectors must stay unchanged while the layout is in
    // use.
    const FileRecipe* file;
    uint64_t seed;
    bool top_level;
  };

  explicit Layout(bool cyclic) : cyclic_(cyclic) {}

  // Lays out the table of files and everything under it; its sector and size.
  std::pair<uint64_t, uint32_t> PlaceTable(const std::vector<FileRecipe>& files, uint64_t room) {
    std::vector<size_t> sorted(files.size());
    for (size_t i = 0; i < sorted.size(); ++i) sorted[i] = i;
    // Order ignores case; names equal apart from case keep their listed order.
    std::stable_sort(sorted.begin(), sorted.end(), [&](size_t a, size_t b) {
      return Lower(files[a].name) < Lower(files[b].name);
    });
    // A balanced search tree written in pre-order, so the root entry sits at offset 0.
    struct Node {
      size_t file;
      int left = -1, right = -1;
      size_t offset = 0;
    };
    std::vector<Node> nodes;
    // Takes the middle of the half-open range [lo, hi) as the root and returns its index in nodes,
    // or -1 for an empty range. Five files come out as sorted positions 2, 1, 0, 4, 3.
    auto build = [&](auto& self, size_t lo, size_t hi) -> int {
      if (lo >= hi) return -1;
      size_t mid = lo + (hi - lo) / 2;
      int index = static_cast<int>(nodes.size());
      nodes.push_back({sorted[mid]});
      int left = self(self, lo, mid);
      int right = self(self, mid + 1, hi);
      // Reached by index, since the recursive calls grow nodes and may move its elements.
      nodes[index].left = left;
      nodes[index].right = right;
      return index;
    };
    build(build, 0, sorted.size());
    size_t size = 0;
    // All offsets are fixed before any entry is written, because children come later in the table
    // than their parent.
    for (Node& n : nodes) {
      n.offset = size;
      size += EntryBytes(files[n.file]);
    }
    // A larger room only reserves more sectors; a smaller one never shrinks the table.
    uint64_t sector = Reserve(std::max<uint64_t>(size, room));
    size_t table = tables_.size();
    // Bytes no entry field overwrites, such as the padding after a name, stay 0xFF.
    tables_.push_back({sector, std::vector<uint8_t>(size, 0xFF)});
    for (const Node& n : nodes) {
      const FileRecipe& f = files[n.file];
      uint64_t data_sector = 0;
      uint64_t data_size = f.size;
      if (f.directory) {
        std::tie(data_sector, data_size) = PlaceTable(f.children, 0);
      } else {
        // The entry is written with sector 0 for now; PlaceData finds it again through this
        // record.
        entries_[&f] = {table, n.offset};
      }
      // 0 can stand for "no child" because offset 0 is the root, which is nobody's child.
      uint16_t left = n.left < 0 ? 0 : Link(nodes[n.left].offset);
      uint16_t right = n.right < 0 ? 0 : Link(nodes[n.right].offset);
      // With two files the second entry is itself a leaf, so it ends up pointing at itself.
      if (cyclic_ && left == 0 && right == 0 && nodes.size() > 1) {
        left = right = Link(nodes[1].offset);
      }
      // Taken only after the recursive call, which appends to tables_ and could leave an earlier
      // reference dangling.
      std::vector<uint8_t>& bytes = tables_[table].bytes;
      PutLe16(bytes, n.offset, left);
      PutLe16(bytes, n.offset + 2, right);
      PutLe32(bytes, n.offset + 4, static_cast<uint32_t>(data_sector));
      PutLe32(bytes, n.offset + 8, static_cast<uint32_t>(data_size));
      bytes[n.offset + 12] = f.directory ? 0x10 : 0x80;
      bytes[n.offset + 13] = static_cast<uint8_t>(f.name.size());
      std::copy(f.name.begin(), f.name.end(), bytes.begin() + n.offset + 14);
    }
    return {sector, static_cast<uint32_t>(size)};
  }

  // Gives the files their data after all tables, in the order they are listed, and points
  // their entries there.
  void PlaceData(const std::vector<FileRecipe>& files, bool top_level) {
    for (const FileRecipe& f : files) {
      if (f.directory) {
        PlaceData(f.children, false);
        continue;
      }
      uint64_t sector = Reserve(f.size);
      // Entries are keyed by address, so PlaceTable must have run on these same FileRecipe
      // objects; at() throws otherwise.
      auto [table, offset] = entries_.at(&f);
      PutLe32(tables_[table].bytes, offset + 4, static_cast<uint32_t>(sector));
      data_.push_back({sector, &f, data_.size() + 1, top_level});
    }
  }

  // Rounds up to whole sectors and hands out at least one, so empty files and tables still get a
  // place of their own. 2049 bytes take 2 sectors, 0 bytes take 1.
  uint64_t Reserve(uint64_t size) {
    uint64_t sector = next_sector_;
    next_sector_ += std::max<uint64_t>(1, (size + kSector - 1) / kSector);
    return sector;
  }

  const std::vector<Table>& tables() const { return tables_; }
  // Whether some entry lies beyond what a subtree field can point at.
  bool too_large() const { return too_large_; }
  const std::vector<Data>& data() const { return data_; }
  uint64_t end_sector() const { return next_sector_; }

 private:
  bool cyclic_;
  // The descriptor is in sector 0x10000 / 2048 = 32, so the first free one is 33.
  uint64_t next_sector_ = kVolumeDescriptor / kSector + 1;
  // Turns a byte offset into a subtree field, for example 28 into 7. An offset that doesn't fit
  // sets a flag that is never cleared, and WriteDiscImage then gives up before the cut-off value
  // is written.
  uint16_t Link(size_t offset) {
    if (offset / 4 >= 0xFFFF) too_large_ = true;
    return static_cast<uint16_t>(offset / 4);
  }

  std::vector<Table> tables_;
  bool too_large_ = false;
  // Where each file's entry sits: table index and byte offset.
  std::map<const FileRecipe*, std::pair<size_t, size_t>> entries_;
  std::vector<Data> data_;
};

}  // namespace

std::vector<uint8_t> XexHeader(const XexRecipe& recipe) {
  uint32_t count = recipe.other_headers + (recipe.execution_info ? 1 : 0);
  // The record follows the 24 fixed bytes and the 8-byte header entries. The default recipe has
  // two entries, so the record starts at 40, the title is at 52 and the whole header is 56 bytes.
  uint32_t record = 24 + 8 * count;
  std::vector<uint8_t> out(record + 16, 0);
  std::copy_n("XEX2", 4, out.begin());
  PutBe32(out, 20, count);
  for (uint32_t i = 0; i < recipe.other_headers; ++i) {
    PutBe32(out, 24 + 8 * i, 0x00010000 + i);
    PutBe32(out, 28 + 8 * i, 0x12345678);
  }
  if (recipe.execution_info) {
    PutBe32(out, 24 + 8 * recipe.other_headers, kExecutionInfoKey);
    // info_at changes only this pointer; the record itself stays where it is.
    PutBe32(out, 28 + 8 * recipe.other_headers, recipe.info_at.value_or(record));
  }
  // Written even without execution_info; then no header entry leads to it.
  PutBe32(out, record + 12, recipe.title);
  return out;
}

std::vector<uint8_t> XexHeader(uint32_t title) {
  XexRecipe recipe;
  recipe.title = title;
  return XexHeader(recipe);
}

FileRecipe FileRecipe::Directory(std::string name, std::vector<FileRecipe> children) {
  FileRecipe d(std::move(name), 0);
  d.directory = true;
  d.children = std::move(children);
  return d;
}

std::vector<FileRecipe> GameFiles(uint32_t title) {
  return {{"default.xex", 4096, XexHeader(title)},
          {"data.big", 1048576 + 123},
          {"movies.big", 300000},
          {"movies2.big", 70000},
          {"music.big", 500001}};
}

bool WriteDiscImage(const std::string& path, const ImageRecipe& recipe,
                    std::vector<WrittenFile>* written, std::string* error) {
  Layout layout(recipe.cyclic);
  auto [root_sector, root_size] = layout.PlaceTable(recipe.files, recipe.root_size.value_or(0));
  layout.PlaceData(recipe.files, true);
  if (layout.too_large()) {
    *error = "too many entries for one directory table";
    return false;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    *error = "cannot create " + path;
    return false;
  }
  // The magic is 20 bytes long, so the root sector and size follow it directly at 20 and 24.
  std::vector<uint8_t> descriptor(kVolumeMagic.size() + 8);
  std::copy(kVolumeMagic.begin(), kVolumeMagic.end(), descriptor.begin());
  PutLe32(descriptor, 20, static_cast<uint32_t>(root_sector));
  PutLe32(descriptor, 24, recipe.root_size.value_or(root_size));
  out.seekp(static_cast<std::streamoff>(recipe.base + kVolumeDescriptor));
  out.write(reinterpret_cast<const char*>(descriptor.data()),
            static_cast<std::streamsize>(descriptor.size()));
  for (const auto& table : layout.tables()) {
    out.seekp(static_cast<std::streamoff>(recipe.base + table.sector * kSector));
    out.write(reinterpret_cast<const char*>(table.bytes.data()),
              static_cast<std::streamsize>(table.bytes.size()));
  }
  std::vector<uint8_t> chunk(1 << 20);
  for (const auto& d : layout.data()) {
    const FileRecipe& f = *d.file;
    out.seekp(static_cast<std::streamoff>(recipe.base + d.sector * kSector));
    uint64_t head = std::min<uint64_t>(f.content.size(), f.size);
    out.write(reinterpret_cast<const char*>(f.content.data()), static_cast<std::streamsize>(head));
    // The pattern starts where content ends. With no content, data.big's 1048699 bytes go out as
    // one full chunk of 1048576 and one of 123.
    for (uint64_t at = head; !recipe.sparse && at < f.size; at += chunk.size()) {
      size_t n = static_cast<size_t>(std::min<uint64_t>(chunk.size(), f.size - at));
      FillPattern(d.seed, at, chunk.data(), n);
      out.write(reinterpret_cast<const char*>(chunk.data()), static_cast<std::streamsize>(n));
    }
    // Files inside directories are written but not reported; written may be null.
    if (written && d.top_level) {
      written->push_back({f.name, recipe.base + d.sector * kSector, f.size});
    }
  }
  // Closing flushes what is still buffered, so a late write error shows in the check below.
  out.close();
  if (!out) {
    *error = "cannot write " + path;
    return false;
  }
  std::error_code ec;
  // Sets the final length: up to the end of the last reserved sector, which also covers sparse
  // data that was never written, or to truncate_at.
  std::filesystem::resize_file(
      path, recipe.truncate_at.value_or(recipe.base + layout.end_sector() * kSector), ec);
  if (ec) {
    *error = "cannot size " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace discgen
