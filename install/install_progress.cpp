/*
 * Passes an installation's state between the thread that copies and the thread that draws. The two
 * texts are guarded by the mutex and handed out as copies, while the counters and flags are
 * atomics that need no lock.
 */
#include "install/install_progress.h"

#include <utility>

namespace install {

std::string InstallProgress::CurrentFile() const {
  std::lock_guard<std::mutex> hold(lock_);
  return current_file_;
}

std::string InstallProgress::Error() const {
  std::lock_guard<std::mutex> hold(lock_);
  return error_;
}

void InstallProgress::SetCurrentFile(std::string name) {
  std::lock_guard<std::mutex> hold(lock_);
  current_file_ = std::move(name);
}

void InstallProgress::Fail(std::string text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    error_ = std::move(text);
  }
  // Set after the text, so whoever sees finished also sees why.
  finished = true;
}

std::string InstallLabel(const InstallProgress& progress) {
  std::string file = progress.CurrentFile();
  return file.empty() ? "Reading the disc image..." : "Installing " + file + "...";
}

// A total of 0 gives 0 rather than a division by zero; 300 of 1200 bytes gives 0.25.
float InstallFraction(const InstallProgress& progress) {
  uint64_t total = progress.total_bytes;
  if (total == 0) return 0.0f;
  return static_cast<float>(static_cast<double>(progress.done_bytes) / static_cast<double>(total));
}

// Call it after finished is set, since an empty error counts as success.
InstallOutcome TakeInstallOutcome(const InstallProgress& progress) {
  std::string error = progress.Error();
  if (error.empty()) return {"Game installed. Have fun!", false};
  return {std::move(error), true};
}

}  // namespace install
