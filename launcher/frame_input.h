// Dear ImGui 1.86 looks at each key and mouse button once per frame, so a key tapped or a
// button clicked between two frames would go unseen (a quick tap on a busy computer), and so
// would the second of two quick presses. Both window shells therefore feed their events through
// this one rule, which holds an event back for the next frame when:
// - the same key or button already changed in this frame;
// - a key event changes the modifiers after a press in this frame (Ctrl let go before Page Up
//   would otherwise hide the Ctrl of the press).
// The modifiers the toolkit sees are those of the last key event let through, not the
// system's state after the whole batch.
#pragma once

#include <optional>

namespace launcher {

// Modifier bits.
inline constexpr unsigned kCtrl = 1, kShift = 2, kAlt = 4, kSuper = 8;

// What the rule needs to know of one event.
struct InputEvent {
  // The key or mouse button whose state the event changes, in the shell's own numbering (keys
  // and buttons apart); nothing for other events and for a held key's repeats.
  std::optional<int> input;
  bool press = false;  // input went down
  // For key events: the modifiers held once this event happened.
  std::optional<unsigned> modifiers;
};

class FrameInputRule {
 public:
  // Whether the event goes to the toolkit in this frame. Once one is refused, the shell keeps it
  // (and everything after it) for the next frame.
  bool Admit(const InputEvent& event);
  // Before the next frame's events.
  void NextFrame();
  // The modifiers the toolkit must see in this frame.
  unsigned Modifiers() const { return modifiers_; }

 private:
  static constexpr int kMostChanges = 16;
  int changed_[kMostChanges] = {};
  int count_ = 0;
  bool pressed_ = false;
  unsigned modifiers_ = 0;
};

// One frame's events of a shell: takes them with next(Event*) until it returns false and hands
// each one the rule lets through to handle; the first held back is given first next frame.
template <typename Event>
class FrameInput {
 public:
  template <typename Next, typename Describe, typename Handle>
  void TakeFrame(Next next, Describe describe, Handle handle) {
    rule_.NextFrame();
    Event event;
    for (;;) {
      if (held_) {
        event = *held_;
        held_.reset();
      } else if (!next(&event)) {
        return;
      }
      if (!rule_.Admit(describe(event))) {
        held_ = event;
        return;
      }
      handle(event);
    }
  }
  unsigned Modifiers() const { return rule_.Modifiers(); }
  // True while an event waits for the next frame: that frame must come without waiting.
  bool Holding() const { return held_.has_value(); }

 private:
  FrameInputRule rule_;
  std::optional<Event> held_;
};

}  // namespace launcher
