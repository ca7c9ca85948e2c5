// The latest picture to show, shared by the thread that receives or draws pictures and the
// window that paints them. Lines of text (the statistics overlay) may lie on top of it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace remote {

struct DisplayCounts {
  uint64_t shown = 0;    // pictures that a paint showed
  uint64_t skipped = 0;  // pictures replaced before any paint showed them
};

// Before the first picture (none may ever come, without a decoder) an overlay lies on black of
// the window's start size.
constexpr uint32_t kBlankWidth = 1280, kBlankHeight = 720;

class DisplayBuffer {
 public:
  // Replaces the whole picture: BGRA, top row first, width * 4 bytes a row.
  void Replace(const uint8_t* pixels, uint32_t width, uint32_t height);
  // Text drawn over every picture from now on; empty for none.
  void SetOverlay(std::vector<std::string> lines);
  // Calls paint under the lock with the picture and its overlay (width 0 until the first
  // picture, unless there is an overlay) and a count that changes whenever what is to be shown
  // changes. Counts the picture as shown.
  void Read(const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height,
                                     uint64_t version)>& paint);
  DisplayCounts Counts() const;

 private:
  void Compose();  // under the lock

  mutable std::mutex lock_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> pixels_;
  std::vector<std::string> overlay_;
  std::vector<uint8_t> composed_;  // pixels_ with the overlay, while there is one
  uint64_t version_ = 0;
  bool picture_shown_ = true;  // the current picture was painted (or there is none)
  DisplayCounts counts_;
};

}  // namespace remote
