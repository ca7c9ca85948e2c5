// The record an installation fills and the launcher reads every frame, and the texts drawn
// from it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace install {

class InstallProgress {
 public:
  std::atomic<uint64_t> done_bytes{0};
  std::atomic<uint64_t> total_bytes{0};  // 0 until the disc image has been read
  std::atomic<bool> cancel{false};       // asks the installation to stop before its next step
  std::atomic<bool> finished{false};

  std::string CurrentFile() const;  // empty while the disc image is being read
  std::string Error() const;        // empty on success; final once finished is set
  void SetCurrentFile(std::string name);
  // Ends the installation with text as its error.
  void Fail(std::string text);

 private:
  mutable std::mutex lock_;
  std::string current_file_;
  std::string error_;
};

// The line above the progress bar.
std::string InstallLabel(const InstallProgress& progress);
// How far the copy is, from 0 to 1.
float InstallFraction(const InstallProgress& progress);

// What the launcher tells the player once an installation has finished.
struct InstallOutcome {
  std::string text;
  bool error = false;
};
InstallOutcome TakeInstallOutcome(const InstallProgress& progress);

}  // namespace install
