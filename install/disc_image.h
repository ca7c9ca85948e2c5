// Finds the game's five data files inside an Xbox 360 disc image (the XDVDFS file system) and
// checks from the executable's header that the disc is the supported game.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/binary_files.h"

namespace install {

// The files the game needs, in the order they are located and copied.
inline constexpr std::array<std::string_view, 5> kRequiredDiscFiles = {
    "default.xex", "data.big", "movies.big", "movies2.big", "music.big"};

// The title identifier of the supported game, fixed at build time.
uint32_t ExpectedTitleId();

struct DiscFile {
  std::string name;
  uint64_t offset = 0;  // byte position in the image
  uint64_t size = 0;
};

struct DiscContents {
  std::vector<DiscFile> files;  // kRequiredDiscFiles in order, each with its required name
  uint32_t title = 0;
};

// Reads up to size bytes of the image at offset; fewer only at its end or on an error.
using ReadImageAt = std::function<size_t(uint64_t offset, void* out, size_t size)>;

// Locates the required files through read; nothing, and the player's error text, when the image
// is not the supported game or is damaged.
std::optional<DiscContents> LocateGameFiles(const ReadImageAt& read, std::string* error);

struct DiscImage {
  DiscContents contents;
  std::unique_ptr<platform::InputFile> file;  // still open, for copying the files out
};

// Opens the image at path (UTF-8) and locates the required files in it.
std::optional<DiscImage> ReadDiscImage(const std::string& path, std::string* error);

// Eight upper-case hexadecimal digits, as titles are shown to the player.
std::string TitleText(uint32_t title);

}  // namespace install
