#include "workers/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "tests/workers/gate.h"

namespace workers {
namespace {

using std::chrono::milliseconds;
using workers_test::Gate;

// A job that waits out its grace is left running and named; one that ends within its grace is
// waited for; one already over costs nothing. The one left is still the pool's: Join ends it.
TEST(WorkerPool, StopWaitsWithinEachGraceAndNamesWhatIsLeft) {
  WorkerPool pool(8);
  Gate late, stuck;
  std::atomic<bool> quick_ran{false}, late_ran{false}, stuck_ran{false};
  pool.Run({"quick", milliseconds(0), [&] { quick_ran = true; }});
  pool.Run({"late", milliseconds(30'000), [&] {
              late.Wait();
              late_ran = true;
            }});
  pool.Run({"stuck", milliseconds(200), [&] {
              stuck.Wait();
              stuck_ran = true;
            }});
  std::thread opener([&] {
    std::this_thread::sleep_for(milliseconds(300));  // past the stuck job's grace
    late.Open();
  });
  EXPECT_EQ(pool.Stop(), "stuck");
  opener.join();
  EXPECT_TRUE(quick_ran);
  EXPECT_TRUE(late_ran) << "the stop call waited within the late job's grace";
  EXPECT_FALSE(stuck_ran);
  EXPECT_EQ(pool.threads(), 1u) << "only the stuck job's thread is left";
  stuck.Open();
  pool.Join();
  EXPECT_TRUE(stuck_ran);
  EXPECT_EQ(pool.threads(), 0u);
}

// Idle threads end at the stop call; jobs posted later still run, each on a thread that ends
// with it, also when a job posts another while the pool joins.
TEST(WorkerPool, AfterTheStopNoThreadWaitsIdleAndLaterJobsStillRun) {
  WorkerPool pool(4);
  // With a grace, so that the stop call also waits for a job that has done its work but not
  // yet given its thread back.
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) pool.Run({"quick", milliseconds(30'000), [&] { ++ran; }});
  while (ran < 3) std::this_thread::sleep_for(milliseconds(1));
  EXPECT_GT(pool.threads(), 0u);
  EXPECT_EQ(pool.Stop(), "");
  EXPECT_EQ(pool.threads(), 0u);
  EXPECT_EQ(pool.Post([] { return 7; }).get(), 7);
  std::atomic<bool> second_ran{false};
  pool.Run({"first", milliseconds(0), [&] {
              std::this_thread::sleep_for(milliseconds(20));
              pool.Run({"second", milliseconds(0), [&] { second_ran = true; }});
            }});
  pool.Join();
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(pool.threads(), 0u);
}

// What a job holds is let go on its thread, outside the pool's lock: a job's leftovers may post
// another job as they go.
TEST(WorkerPool, AJobsLeftoversGoOnItsThreadOutsideTheLock) {
  WorkerPool pool(2);
  std::atomic<bool> posted_ran{false};
  struct Leftover {
    WorkerPool* pool = nullptr;
    std::atomic<bool>* ran = nullptr;
    ~Leftover() {
      pool->Run({"from a leftover", milliseconds(0), [ran = ran] { *ran = true; }});
    }
  };
  auto leftover = std::make_shared<Leftover>();
  leftover->pool = &pool;
  leftover->ran = &posted_ran;
  pool.Run({"holder", milliseconds(0), [held = std::move(leftover)] { (void)held; }});
  pool.Join();  // a deadlock here shows as a hang
  EXPECT_TRUE(posted_ran);
}

}  // namespace
}  // namespace workers
