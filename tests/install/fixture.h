// Scratch folders and generated disc images for the installer's tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "install/disc_image.h"
#include "platform/files.h"
#include "platform/process.h"
#include "tools/discgen/disc_writer.h"

namespace install {

// A folder of the test's own, removed with everything in it at the end.
class TempDir {
 public:
  // Two random numbers go into the name because create_directories also succeeds on a folder that
  // already exists: a clash would share it, and the first destructor would delete the other test's
  // files.
  explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path()) {
    std::random_device random;
    path_ = parent / ("quintora-install-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // A test may have taken away the owner's rights, and remove_all can't empty a folder it may
    // not write to. Only path_ itself is opened up, not the folders below it. Errors go into
    // ignored, since an exception leaving a destructor would end the program.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Path(const std::string& name = "") const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

inline bool IsRoot() { return platform::AccountName() == "root"; }

inline bool Run(const std::string& program, const std::vector<std::string>& args) {
  std::string error;
  auto child = platform::SpawnProcess(platform::FindOnPath(program), args, {}, &error);
  return child && child->Wait(-1) == 0;
}

// A small tmpfs of the test's own, unmounted at the end.
class Mount {
 public:
  // Declare it after the TempDir that holds the folder: locals are destroyed in reverse order, so
  // the unmount then comes before the folder's removal. A failed mount is no test failure here;
  // callers ask mounted() and skip.
  Mount(const std::string& folder, const std::string& options) : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = Run("mount", {"-t", "tmpfs", "-o", options, "tmpfs", folder});
  }
  ~Mount() {
    if (mounted_) Run("umount", {folder_});
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

// The game's files as written into an image, for comparing what an installation produced.
struct Image {
  std::string path;
  std::vector<discgen::WrittenFile> files;
};

inline Image WriteImage(const TempDir& dir, const discgen::ImageRecipe& recipe,
                        const std::string& name = "disc.iso") {
  Image image{dir.Path(name), {}};
  std::string error;
  EXPECT_TRUE(discgen::WriteDiscImage(image.path, recipe, &image.files, &error)) << error;
  return image;
}

// Tests change entries by index before writing the image: 0 is default.xex, 1 data.big, 2
// movies.big and 4 music.big.
inline discgen::ImageRecipe GameDisc(uint64_t base = 0) {
  discgen::ImageRecipe recipe;
  recipe.base = base;
  recipe.files = discgen::GameFiles(ExpectedTitleId());
  return recipe;
}

// A file that can't be opened reads as an empty string, the same as an empty file.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string ImageBytes(const Image& image, const discgen::WrittenFile& f) {
  std::ifstream in(image.path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(f.offset));
  std::string bytes(f.size, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Shrinks to what was really read, so an image cut inside the file gives a shorter string, not
  // one padded with zeros.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

inline const discgen::WrittenFile& Written(const Image& image, const std::string& name) {
  for (const auto& f : image.files) {
    if (f.name == name) return f;
  }
  ADD_FAILURE() << "no " << name << " in the image";
  return image.files.front();
}

}  // namespace install
