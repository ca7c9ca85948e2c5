#include "launcher/background.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>

namespace {

template <typename T>
std::optional<T> PollUntilDone(Background<T>& task) {
  for (int i = 0; i < 5000; ++i) {
    if (auto r = task.Poll()) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

TEST(Background, RunsOnceAndHandsOverItsResult) {
  Background<std::string> task;
  EXPECT_FALSE(task.Running());
  EXPECT_FALSE(task.Poll());
  const auto caller = std::this_thread::get_id();
  task.Start([caller] {
    return std::string(std::this_thread::get_id() == caller ? "same thread" : "own thread");
  });
  EXPECT_TRUE(task.Running());
  EXPECT_EQ(PollUntilDone(task), "own thread");
  EXPECT_FALSE(task.Running());
  EXPECT_FALSE(task.Poll());
}

TEST(Background, PollNeverWaitsForTheWork) {
  std::atomic<bool> release{false};
  Background<int> task;
  task.Start([&release] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 7;
  });
  EXPECT_FALSE(task.Poll());
  EXPECT_TRUE(task.Running());
  release = true;
  EXPECT_EQ(PollUntilDone(task), 7);
}

TEST(Background, MoveOnlyResultsAndAbandonedTasks) {
  auto finished = std::make_shared<std::atomic<bool>>(false);
  {
    Background<std::unique_ptr<int>> task;
    task.Start([finished] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      *finished = true;
      return std::make_unique<int>(1);
    });
    task.Abandon();
    EXPECT_FALSE(task.Running());
    task.Start([] { return std::make_unique<int>(2); });
    auto result = PollUntilDone(task);
    ASSERT_TRUE(result && *result);
    EXPECT_EQ(**result, 2);  // the abandoned task's result never shows up here
  }
  while (!*finished) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::atomic<int> wakes{0};

TEST(Background, WakesTheLoopOnceTheResultIsThere) {
  launcher::SetWakeUp([] { ++wakes; });
  std::atomic<bool> release{false};
  Background<int> task;
  task.Start([&release] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 7;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(wakes, 0);
  release = true;
  EXPECT_EQ(PollUntilDone(task), 7);
  for (int i = 0; i < 5000 && wakes == 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(wakes, 1);
  launcher::SetWakeUp(nullptr);
}

}  // namespace
