// The per-client queue's rules on a fake clock: age, keyframes, sound before pictures, bytes.
#include "netplay/stream/send_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace netplay {
namespace {

struct Step {
  // Times never go back within a case; the queue sees them as its clock, so an entry's age is the
  // pop's at_ms less the push's.
  int64_t at_ms;
  char op;      // K keyframe, P picture, S sound, R roster: push; x pop; w keyframe wish
  size_t size;  // pushes only
  int expect;   // push: 1 queued, 0 not; pop: the step whose message comes out, -1 none;
                // w: 1 wished, 0 not
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(SendQueue, AgeKeyframeSoundAndByteRules) {
  // Leaves 1000 bytes of room after one such keyframe. A sound of 2000 bytes would end 1000 over
  // the limit and is refused, while a roster of the same size still goes in.
  constexpr size_t kHuge = kQueueLimit - 1000;
  // Step numbers count from 0 within a case, since a pop expects the index of the push it returns.
  // In the second case the keyframe is step 0 and the picture step 1; at 300 ms the pop yields the
  // sound, step 2, and the next pop yields nothing because both pictures aged out. The picture at
  // step 6 is refused for want of a keyframe, so the last pop returns step 7.
  const Case cases[] = {
      {"the first picture is a keyframe",
       {{0, 'P', 100, 0},
        {0, 'w', 0, 1},
        {0, 'K', 100, 1},
        {1, 'P', 100, 1},
        {2, 'x', 0, 2},
        {2, 'x', 0, 3},
        {2, 'x', 0, -1},
        {2, 'w', 0, 0}}},
      {"a picture that waited too long goes, with the ones after it, until a keyframe",
       {{0, 'K', 100, 1},
        {10, 'P', 100, 1},
        {300, 'S', 10, 1},
        {300, 'x', 0, 2},
        {300, 'x', 0, -1},
        {300, 'w', 0, 1},
        {300, 'P', 100, 0},
        {310, 'K', 100, 1},
        {320, 'x', 0, 7}}},
      {"a picture just inside the age is sent", {{0, 'K', 100, 1}, {250, 'x', 0, 0}}},
      {"sound too late to play is dropped, the next chunk still goes",
       {{0, 'S', 10, 1}, {150, 'S', 10, 1}, {210, 'x', 0, 1}, {210, 'x', 0, -1}}},
      {"the roster is never dropped", {{0, 'R', 10, 1}, {0, 'P', 100, 0}, {10000, 'x', 0, 0}}},
      {"a keyframe makes the pictures queued before it useless",
       {{0, 'K', 100, 1},
        {10, 'P', 100, 1},
        {15, 'S', 10, 1},
        {20, 'K', 100, 1},
        {30, 'x', 0, 2},
        {30, 'x', 0, 3},
        {30, 'x', 0, -1},
        {30, 'w', 0, 0}}},
      {"sound and the roster go before queued pictures, each lane in its order",
       {{0, 'K', 5000, 1},
        {0, 'P', 2000, 1},
        {1, 'S', 10, 1},
        {2, 'R', 10, 1},
        {3, 'S', 10, 1},
        {4, 'x', 0, 2},
        {4, 'x', 0, 3},
        {4, 'x', 0, 4},
        {4, 'x', 0, 0},
        {4, 'K', 10, 1},
        {4, 'x', 0, 9},
        {4, 'x', 0, -1}}},
      {"the byte bound: sound and pictures are refused, the roster is not",
       {{0, 'K', kHuge, 1},
        {0, 'S', 2000, 0},
        {0, 'R', 2000, 1},
        {0, 'P', 10, 0},
        // Overflow alone does not wish for a keyframe: one would not fit either.
        {0, 'w', 0, 0},
        {1, 'x', 0, 2},
        {1, 'P', 10, 0},
        {1, 'w', 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new queue, while its steps share one, so an earlier refusal or drop shapes
    // what later steps see.
    SendQueue queue;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      SCOPED_TRACE("step " + std::to_string(i));
      // The table is in milliseconds, the queue's clock in nanoseconds: 250 becomes 250,000,000.
      const int64_t now = step.at_ms * 1000000;
      if (step.op == 'x') {
        OutgoingKind kind;
        const Outgoing out = queue.Pop(now, &kind);
        // An empty result counts as -1, which no step index can equal; otherwise the first byte
        // tells which push came out.
        EXPECT_EQ(out ? (*out)[0] : -1, step.expect);
      } else if (step.op == 'w') {
        EXPECT_EQ(queue.TakeKeyframeWish(), step.expect == 1);
      } else {
        // The step index is written into byte 0, so a push needs a size of at least 1.
        auto message = std::make_shared<std::vector<uint8_t>>(step.size, 0);
        (*message)[0] = static_cast<uint8_t>(i);
        // K and P both fall through to the picture kind; only the flag passed to Push tells them
        // apart.
        const OutgoingKind kind = step.op == 'S'   ? OutgoingKind::kSound
                                  : step.op == 'R' ? OutgoingKind::kOther
                                                   : OutgoingKind::kPicture;
        EXPECT_EQ(queue.Push(message, kind, step.op == 'K', now), step.expect == 1);
      }
    }
  }
}

}  // namespace
}  // namespace netplay
