#include "workers/serial_lane.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "tests/workers/gate.h"

namespace workers {
namespace {

using std::chrono::milliseconds;

// Jobs run in the order posted, one at a time, also those a job posts; the stop call waits for
// the lane within its grace and names it when that has passed.
TEST(SerialLane, RunsInOrderOneAtATimeAndStopsWithItsGrace) {
  WorkerPool pool(8);
  SerialLane lane(pool, "lane", milliseconds(200));
  std::vector<int> order;  // touched only by the lane's jobs
  std::atomic<int> inside{0}, most{0};
  workers_test::Gate start;
  lane.Post([&] { start.Wait(); });
  for (int i = 0; i < 20; ++i) {
    lane.Post([&, i] {
      most = std::max(most.load(), ++inside);
      order.push_back(i);
      if (i == 0) lane.Post([&] { order.push_back(20); });
      std::this_thread::sleep_for(milliseconds(1));
      --inside;
    });
  }
  EXPECT_EQ(lane.Pending(), 21u);
  start.Open();
  for (int i = 0; i < 10'000 && lane.Pending() > 0; ++i)
    std::this_thread::sleep_for(milliseconds(1));
  ASSERT_EQ(lane.Pending(), 0u);
  std::vector<int> expected;
  for (int i = 0; i <= 20; ++i) expected.push_back(i);
  EXPECT_EQ(order, expected);
  EXPECT_EQ(most, 1);

  workers_test::Gate stuck;
  lane.Post([&] { stuck.Wait(); });
  lane.Post([] {});
  EXPECT_EQ(pool.Stop(), "lane");
  EXPECT_EQ(lane.Pending(), 2u);
  stuck.Open();
  pool.Join();
  EXPECT_EQ(lane.Pending(), 0u);
}

}  // namespace
}  // namespace workers
