// The Join page's searches on a clock of the test's own: the first starts at once, the next a
// fixed time after each collected result, and a result that waited is stamped when it is taken.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "launcher/online/search_rhythm.h"

namespace launcher {
namespace {

// A search whose result is the clock at its start; it ends once released.
struct Search {
  Background<double> task;
  double last = -10.0;
  double taken = -1;
  std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(true);

  void Frame(double now) {
    RunSearch(
        task, now, &last, 3.0, [this](double started) { taken = started; },
        [now, release = release] {
          while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return now;
        });
  }
  // Frames at now until the running search's result is taken (bounded only to end a hang).
  void CollectAt(double now) {
    const double before = taken;
    for (int i = 0; i < 5000 && taken == before; ++i) {
      Frame(now);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
};

TEST(SearchRhythm, StartsAtOnceThenThreeSecondsAfterEachResult) {
  Search s;
  s.Frame(0.0);
  ASSERT_TRUE(s.task.Running()) << "the start value lies in the past";
  s.CollectAt(0.5);
  EXPECT_EQ(s.taken, 0.0);
  EXPECT_EQ(s.last, 0.5);
  EXPECT_FALSE(s.task.Running()) << "collecting does not start the next one";
  s.Frame(3.4);
  EXPECT_FALSE(s.task.Running());
  s.Frame(3.6);
  EXPECT_TRUE(s.task.Running());
  s.CollectAt(4.0);
  EXPECT_EQ(s.taken, 3.6);
}

TEST(SearchRhythm, NoSecondSearchWhileOneRuns) {
  Search s;
  *s.release = false;
  s.Frame(0.0);
  ASSERT_TRUE(s.task.Running());
  s.Frame(100.0);  // long overdue, but one still runs
  EXPECT_TRUE(s.task.Running());
  EXPECT_EQ(s.taken, -1);
  *s.release = true;
  s.CollectAt(101.0);
  EXPECT_EQ(s.taken, 0.0) << "the first search's result, not a second one's";
}

TEST(SearchRhythm, AResultThatWaitedIsStampedWhenCollected) {
  Search s;
  s.Frame(0.0);
  // The page is not shown for 40 s: no frames, and the result waits in its task.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  s.CollectAt(40.0);
  EXPECT_EQ(s.last, 40.0);
  s.Frame(42.9);
  EXPECT_FALSE(s.task.Running());
  s.Frame(43.1);
  EXPECT_TRUE(s.task.Running());
}

}  // namespace
}  // namespace launcher
