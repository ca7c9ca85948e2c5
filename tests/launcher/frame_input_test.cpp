// The rule both window shells use to keep a frame's key and button changes apart.
#include "launcher/frame_input.h"

#include <gtest/gtest.h>

#include <vector>

namespace launcher {
namespace {

// Keys and buttons share the first field of InputEvent, so the button's number must differ from
// those of the keys.
constexpr int kPageUp = 1, kSpace = 2, kCtrlKey = 3, kLeftButton = 100;

// The modifiers are those in force after the event: pressing Ctrl carries kCtrl, letting it go
// carries 0.
InputEvent Key(int key, bool press, unsigned modifiers) { return {key, press, modifiers}; }
// Without a key number an event is no change of a key, so it cannot clash with an earlier one in
// the frame.
InputEvent Repeat(unsigned modifiers) { return {std::nullopt, true, modifiers}; }
// A button event says nothing about modifiers, which is not the same as saying that none are held.
InputEvent Button(int button, bool press) { return {button, press, std::nullopt}; }
InputEvent Other() { return {}; }

// Both lists have one entry per frame, and the counts in frames add up to the number of events.
struct Case {
  const char* what;
  std::vector<InputEvent> events;
  // How many of the events each frame lets through, frame after frame.
  std::vector<size_t> frames;
  // The modifiers the toolkit sees in each of those frames.
  std::vector<unsigned> modifiers;
};

TEST(FrameInputRule, KeepsEachFramesChangesApart) {
  const Case cases[] = {
      {"a tap between two frames: down now, up next",
       {Key(kSpace, true, 0), Key(kSpace, false, 0)},
       {1, 1},
       {0, 0}},
      {"two keys in one frame", {Key(kSpace, true, 0), Key(kPageUp, true, 0)}, {2}, {0}},
      {"a double click: one change of the button a frame",
       {Button(kLeftButton, true), Button(kLeftButton, false), Button(kLeftButton, true),
        Button(kLeftButton, false)},
       {1, 1, 1, 1},
       {0, 0, 0, 0}},
      {"Ctrl let go right after Page Up waits, so Page Up counts with Ctrl",
       {Key(kPageUp, true, kCtrl), Key(kCtrlKey, false, 0), Key(kPageUp, false, 0)},
       {1, 2},
       {kCtrl, 0}},
      {"Ctrl pressed after a press waits for the next frame",
       {Key(kSpace, true, 0), Key(kCtrlKey, true, kCtrl), Key(kPageUp, true, kCtrl)},
       {1, 2},
       {0, kCtrl}},
      {"Ctrl down then Page Up in one frame go together",
       {Key(kCtrlKey, true, kCtrl), Key(kPageUp, true, kCtrl)},
       {2},
       {kCtrl}},
      {"repeats and other events never wait",
       {Key(kSpace, true, 0), Repeat(0), Repeat(0), Other(), Button(kLeftButton, true)},
       {5},
       {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameInput<InputEvent> input;
    size_t given = 0;
    std::vector<size_t> frames;
    std::vector<unsigned> modifiers;
    // An event already taken from the source may still be held for a later frame, so running out
    // of events is not enough to stop. The limit of 10 turns a rule that never lets an event go
    // into a failed comparison instead of an endless loop.
    for (int frame = 0; frame < 10 && (given < c.events.size() || input.Holding()); ++frame) {
      size_t handled = 0;
      input.TakeFrame(
          [&](InputEvent* event) {
            // False tells TakeFrame that no more events are waiting.
            if (given == c.events.size()) return false;
            *event = c.events[given++];
            return true;
          },
          [](const InputEvent& event) { return event; }, [&](const InputEvent&) { ++handled; });
      // Frames that handle nothing are recorded as well, so a needless extra frame shows up as a
      // difference.
      frames.push_back(handled);
      modifiers.push_back(input.Modifiers());
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(modifiers, c.modifiers);
  }
}

}  // namespace
}  // namespace launcher
