// The latest picture to show, shared by the thread that receives or draws pictures and the
// window that paints them.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace remote {

class DisplayBuffer {
 public:
  // Replaces the whole picture: BGRA, top row first, width * 4 bytes a row.
  void Replace(const uint8_t* pixels, uint32_t width, uint32_t height);
  // Calls paint under the lock with the picture (width 0 until the first one) and a count
  // that changes with every new picture.
  void Read(const std::function<void(const uint8_t* pixels, uint32_t width, uint32_t height,
                                     uint64_t version)>& paint) const;

 private:
  mutable std::mutex lock_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<uint8_t> pixels_;
  uint64_t version_ = 0;
};

}  // namespace remote
