// Writes Xbox 360 style disc images (XDVDFS) for tests and benchmarks: any partition base, file
// names and sizes, title, sub-directories, damaged tables and images cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace discgen {

// One entry of an image: a file, or a directory and what it holds.
struct FileRecipe {
  FileRecipe(std::string file_name, uint64_t file_size, std::vector<uint8_t> first_bytes = {})
      : name(std::move(file_name)), size(file_size), content(std::move(first_bytes)) {}
  static FileRecipe Directory(std::string name, std::vector<FileRecipe> children);

  std::string name;
  uint64_t size = 0;
  // The file's first bytes; the rest of size is a pattern that differs per file. Longer content
  // is cut to size.
  std::vector<uint8_t> content;
  // A directory holds children in a table of its own; size and content are then ignored.
  bool directory = false;
  std::vector<FileRecipe> children;
};

// What WriteDiscImage makes: where the partition starts, its files, and faults on purpose.
struct ImageRecipe {
  uint64_t base = 0;
  std::vector<FileRecipe> files;
  // Every leaf entry also points back at the second entry of the table.
  bool cyclic = false;
  // Written as the root table's size in the volume descriptor in place of the real one; the
  // table then takes that much room (zeros past the entries).
  std::optional<uint32_t> root_size;
  // File data is left as holes (zeros), so large files cost no disk space.
  bool sparse = false;
  // The image ends here.
  std::optional<uint64_t> truncate_at;
};

// What XexHeader makes.
struct XexRecipe {
  uint32_t title = 0;
  bool execution_info = true;       // the optional header with the title's record
  uint32_t other_headers = 1;       // optional headers before it, with other keys
  std::optional<uint32_t> info_at;  // where the header says the record is (default: its place)
};

// The executable header of default.xex with its execution information record.
std::vector<uint8_t> XexHeader(const XexRecipe& recipe);
std::vector<uint8_t> XexHeader(uint32_t title);

// The five game files, small, with a default.xex of title.
std::vector<FileRecipe> GameFiles(uint32_t title);

// Where each top-level file's data starts in the written image, by name.
struct WrittenFile {
  std::string name;
  uint64_t offset = 0;
  uint64_t size = 0;
};

// Writes the image to path; error text on failure.
bool WriteDiscImage(const std::string& path, const ImageRecipe& recipe,
                    std::vector<WrittenFile>* written, std::string* error);

}  // namespace discgen
