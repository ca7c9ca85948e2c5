/*
 * Keeps the latest picture and, while there are overlay lines, a second copy with the text drawn
 * in. Replace and SetOverlay rebuild that copy through Compose and raise the version; Read hands
 * out whichever of the two applies. One lock covers it all, so paint must not call back into this
 * object.
 */
#include "remote/display_buffer.h"

#include "remote/overlay_text.h"

namespace remote {

void DisplayBuffer::Replace(const uint8_t* pixels, uint32_t width, uint32_t height) {
  std::lock_guard<std::mutex> hold(lock_);
  pixels_.assign(pixels, pixels + size_t{width} * height * 4);
  width_ = width;
  height_ = height;
  // The flag still describes the outgoing picture here, so it is tested before it is cleared.
  if (!picture_shown_) ++counts_.skipped;
  picture_shown_ = false;
  Compose();
  ++version_;
}

void DisplayBuffer::SetOverlay(std::vector<std::string> lines) {
  std::lock_guard<std::mutex> hold(lock_);
  // Unchanged lines keep the version, so they do not look like something new to paint.
  if (lines == overlay_) return;
  overlay_ = std::move(lines);
  Compose();
  ++version_;
}

void DisplayBuffer::Compose() {
  if (overlay_.empty()) {
    composed_.clear();
    return;
  }
  if (width_ == 0 || height_ == 0) {
    composed_.assign(size_t{kBlankWidth} * kBlankHeight * 4, 0);
    for (size_t i = 3; i < composed_.size(); i += 4) composed_[i] = 255;  // opaque
    DrawOverlayText(overlay_, composed_.data(), kBlankWidth, kBlankHeight);
    return;
  }
  composed_ = pixels_;
  DrawOverlayText(overlay_, composed_.data(), width_, height_);
}

void DisplayBuffer::Read(
    const std::function<void(const uint8_t*, uint32_t, uint32_t, uint64_t)>& paint) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!picture_shown_) {
    picture_shown_ = true;
    ++counts_.shown;
  }
  if (overlay_.empty()) {
    paint(pixels_.data(), width_, height_, version_);
  } else if (width_ == 0 || height_ == 0) {
    paint(composed_.data(), kBlankWidth, kBlankHeight, version_);
  } else {
    paint(composed_.data(), width_, height_, version_);
  }
}

DisplayCounts DisplayBuffer::Counts() const {
  std::lock_guard<std::mutex> hold(lock_);
  return counts_;
}

}  // namespace remote
