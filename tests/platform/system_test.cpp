// The small OS facts: adapters, the clock and the random source.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "platform/adapters.h"
#include "platform/clock.h"
#include "platform/random.h"

namespace platform {
namespace {

TEST(AdaptersTest, ListsTheLoopbackAdapter) {
  const auto adapters = ListIpv4Adapters();
  const auto loopback = std::find_if(adapters.begin(), adapters.end(),
                                     [](const Ipv4Adapter& a) { return a.address == 0x7F000001; });
  // This must stop the test, since the lines below dereference the iterator.
  ASSERT_NE(loopback, adapters.end());
  EXPECT_TRUE(loopback->loopback);
  EXPECT_EQ(loopback->prefix_length, 8);
}

TEST(ClockTest, NeverGoesBack) {
  int64_t last = MonotonicNanos();
  for (int i = 0; i < 10000; ++i) {
    const int64_t now = MonotonicNanos();
    // Equal readings pass, as two calls may fall within one tick of the clock.
    ASSERT_GE(now, last);
    last = now;
  }
  EXPECT_GT(MonotonicMillis(), 0);
}

TEST(RandomTest, DrawsDiffer) {
  std::array<unsigned char, 32> a{}, b{};
  SecureRandomBytes(a.data(), a.size());
  SecureRandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
  EXPECT_NE(a, decltype(a){});
}

}  // namespace
}  // namespace platform
