#include "remote/display_buffer.h"

namespace remote {

void DisplayBuffer::Replace(const uint8_t* pixels, uint32_t width, uint32_t height) {
  std::lock_guard<std::mutex> hold(lock_);
  pixels_.assign(pixels, pixels + size_t{width} * height * 4);
  width_ = width;
  height_ = height;
  ++version_;
}

void DisplayBuffer::Read(
    const std::function<void(const uint8_t*, uint32_t, uint32_t, uint64_t)>& paint) const {
  std::lock_guard<std::mutex> hold(lock_);
  paint(pixels_.data(), width_, height_, version_);
}

}  // namespace remote
