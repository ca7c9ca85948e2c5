/*
 * Decides event by event what the current frame may still take, from the inputs already changed,
 * whether one was a press, and the modifiers last let through.
 */
#include "launcher/frame_input.h"

#include <algorithm>

namespace launcher {

bool FrameInputRule::Admit(const InputEvent& event) {
  if (event.input) {
    const int* begin = changed_;
    const int* end = changed_ + count_;
    // A full list also refuses, which keeps the write below inside changed_.
    if (std::find(begin, end, *event.input) != end || count_ == kMostChanges) return false;
    if (pressed_ && event.modifiers && *event.modifiers != modifiers_) return false;
    changed_[count_++] = *event.input;
    pressed_ = pressed_ || event.press;
  }
  if (event.modifiers) modifiers_ = *event.modifiers;
  return true;
}

void FrameInputRule::NextFrame() {
  count_ = 0;
  pressed_ = false;
}

}  // namespace launcher
