// Remote play over emulated internet lines (namespaces of the test's own): the lag stays
// bounded on a slow uplink, a dead line is noticed by both ends, and a join to a port whose
// connection attempts are dropped can be given up at once. Needs root; skips without it.
#include <gtest/gtest.h>

#include <thread>

#include "tests/linkbed/link_bed.h"
#include "tests/linkbed/probe_run.h"
#include "tests/remote/x_session.h"

namespace linkbed {
namespace {

using Direction = LinkBed::Direction;

// Bounds that catch lags of seconds and links never noticed, not timings: the machine may be
// small and busy.
constexpr double kLagBoundMs = 1500;
constexpr double kJoinerNoticesS = 15;
constexpr double kHostFreesS = 20;

class InternetLines : public testing::Test {
 protected:
  // A bed with 20 +- 5 ms each way on every joiner's line.
  void MakeBed(int joiners) {
    BedError error;
    bed_ = LinkBed::Create(joiners, &error);
    if (!bed_ && error.skip) GTEST_SKIP() << error.text;
    ASSERT_TRUE(bed_) << error.text;
    for (int k = 1; k <= joiners; ++k) {
      ASSERT_TRUE(bed_->Delay("c" + std::to_string(k), 20, 5, &error.text)) << error.text;
    }
  }

  std::unique_ptr<LinkBed> bed_;
};

TEST_F(InternetLines, SlowUplinkKeepsLagBounded) {
  MakeBed(1);
  if (!bed_) return;
  std::string error;
  ASSERT_TRUE(bed_->Rate("h", Direction::kUp, 3000, &error)) << error;
  ProbeRunOptions options;
  options.seconds = 20;
  options.warmup_seconds = 6;
  const ProbeRunResult run = RunProbes(bed_.get(), options);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.joiners.size(), 1u);
  const JoinerFigures& j = run.joiners[0];
  ASSERT_GT(j.Get("picture_lag_samples"), 0) << j.output;
  EXPECT_LT(j.Get("picture_lag_p90_ms"), kLagBoundMs) << j.output;
  ASSERT_GT(j.Get("sound_lag_samples"), 0) << j.output;
  EXPECT_LT(j.Get("sound_lag_p90_ms"), kLagBoundMs) << j.output;
}

TEST_F(InternetLines, DeadLineIsReportedAndTheSeatFreed) {
  MakeBed(1);
  if (!bed_) return;
  ProbeRunOptions options;
  options.seconds = 30;
  options.through_client = true;
  options.dead_after_seconds = 4;
  const ProbeRunResult run = RunProbes(bed_.get(), options);
  ASSERT_TRUE(run.error.empty()) << run.error;
  ASSERT_EQ(run.joiners.size(), 1u);
  const JoinerFigures& j = run.joiners[0];
  ASSERT_GT(j.Get("pictures"), 0) << j.output;
  ASSERT_NE(j.gone_ns, 0) << "the joiner never noticed the dead line\n" << j.output;
  EXPECT_LT((j.gone_ns - run.dead_ns) / 1e9, kJoinerNoticesS);
  EXPECT_FALSE(j.gone_reason.empty());
  ASSERT_NE(run.seat_left_ns, 0) << "the host kept the seat\n" << run.host_output;
  EXPECT_LT((run.seat_left_ns - run.dead_ns) / 1e9, kHostFreesS);
}

// quintora_net joining a host whose port drops SYNs: closing the window ends it at once.
class DroppedPort : public InternetLines, public testing::WithParamInterface<const char*> {};

TEST_P(DroppedPort, ClosingTheWindowEndsTheJoinAtOnce) {
  MakeBed(1);
  if (!bed_) return;
  std::string why;
  remote_test::XSession x(&why);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(bed_->DropPort(27360, &why)) << why;
  std::vector<std::string> args = {"--join", LinkBed::HostAddress()};
  const std::string wait = GetParam();
  if (!wait.empty()) {
    args.push_back("--wait");
    args.push_back(wait);
  }
  auto joiner = x.RunInNamespace({"/usr/sbin/ip", "netns", "exec", bed_->Namespace("c1")},
                                 std::string(std::getenv("QUINTORA_BIN")) + "/quintora_net", args,
                                 {"SDL_AUDIODRIVER=dummy"});
  ASSERT_TRUE(joiner);
  const auto window = x.WaitForWindow(
      [](const std::string& title) { return title.rfind("Quintora online - ", 0) == 0; }, 30000);
  ASSERT_TRUE(window) << joiner->Stderr();
  // Well inside the first attempt, which the dropped SYNs keep from ever being answered.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  ASSERT_TRUE(x.Close(*window));
  EXPECT_EQ(joiner->Wait(10000), 0) << joiner->Stderr();
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutWait, DroppedPort, testing::Values("", "30"));

}  // namespace
}  // namespace linkbed
