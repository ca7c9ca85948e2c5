/*
 * Installs the game in one pass: read the disc image, publish the total size, check the free
 * space, then copy the files one after another. StartInstall runs this on a pool thread, and the
 * caller follows it through the shared InstallProgress, which also carries the cancel request
 * back. The first failure stops the run, and files finished before it stay in the folder.
 */
#include "install/install_game.h"

#include <chrono>
#include <filesystem>
#include <span>
#include <vector>

#include "install/disc_image.h"
#include "platform/binary_files.h"
#include "platform/files.h"
#include "platform/utf8_path.h"
#include "workers/worker_pool.h"

namespace install {
namespace {

// Cancelling is noticed between steps, so a larger step makes it respond later.
constexpr size_t kCopyStep = 4194304;
constexpr uint64_t kFreeSpaceMargin = 67108864;
constexpr uint64_t kMegabyte = 1048576;

std::string Join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == platform::PathSeparator()) return folder + name;
  return folder + platform::PathSeparator() + name;
}

void Remove(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(platform::Utf8Path(path), ignored);
}

// Copies one file through a ".part" name; the error text, empty on success.
std::string CopyOut(platform::InputFile& image, const DiscFile& file, const std::string& folder,
                    std::vector<char>& buffer, InstallProgress& progress) {
  const std::string temporary = Join(folder, file.name + ".part");
  std::unique_ptr<platform::OutputFile> out = platform::OutputFile::Create(temporary);
  if (!out) return "Couldn't write to " + folder + ".";
  auto abandon = [&](std::string text) {
    // Closed before the removal, since some systems refuse to delete an open file.
    out.reset();
    Remove(temporary);
    return text;
  };
  // A file of 10 MiB takes steps of 4, 4 and 2 MiB. An empty file skips the loop but is still
  // created.
  for (uint64_t copied = 0; copied < file.size;) {
    if (progress.cancel) return abandon("Cancelled.");
    size_t step = static_cast<size_t>(std::min<uint64_t>(file.size - copied, kCopyStep));
    std::optional<size_t> got =
        out->CopyFrom(image, file.offset + copied, std::span<char>(buffer.data(), step));
    if (!got) return abandon("Couldn't write " + file.name + " (is the disk full?).");
    if (*got < step) return abandon("The disc image is cut short (in " + file.name + ").");
    copied += step;
    progress.done_bytes += step;
  }
  // Closing can still fail, so the file gets its final name only after a successful close.
  if (!out->Close()) return abandon("Couldn't write " + file.name + " (is the disk full?).");
  out.reset();
  if (!platform::MoveReplace(temporary, Join(folder, file.name), nullptr)) {
    return "Couldn't finish writing " + file.name + ".";
  }
  return {};
}

}  // namespace

void InstallGame(const std::string& image_path, const std::string& destination,
                 InstallProgress& progress) {
  std::string error;
  std::optional<DiscImage> image = ReadDiscImage(image_path, &error);
  if (!image) return progress.Fail(error);
  uint64_t total = 0;
  for (const DiscFile& f : image->contents.files) total += f.size;
  progress.total_bytes = total;

  std::error_code ignored;
  // A failure here is not reported by itself; it shows when CopyOut cannot create its first file.
  std::filesystem::create_directories(platform::Utf8Path(destination), ignored);
  std::optional<uint64_t> free_bytes = platform::FreeSpace(destination);
  // When the free space is unknown the copy goes ahead, and a full disk then shows up as a write
  // error.
  if (free_bytes && *free_bytes < total + kFreeSpaceMargin) {
    return progress.Fail("Not enough free space: the game needs " +
                         std::to_string(total / kMegabyte) + " MB.");
  }

  // Shared by all the files; CopyOut never asks for more than kCopyStep bytes of it at once.
  std::vector<char> buffer(kCopyStep);
  for (const DiscFile& f : image->contents.files) {
    progress.SetCurrentFile(f.name);
    error = CopyOut(*image->file, f, destination, buffer, progress);
    if (!error.empty()) return progress.Fail(error);
  }
  progress.finished = true;
}

std::shared_ptr<InstallProgress> StartInstall(const std::string& image,
                                              const std::string& destination) {
  auto progress = std::make_shared<InstallProgress>();
  // The stop call at exit gives a cancelled installation 5 s to end.
  workers::WorkerPool::Shared().Run(
      {"installation", std::chrono::seconds(5),
       [image, destination, progress] { InstallGame(image, destination, *progress); }});
  return progress;
}

}  // namespace install
