// A lookup against a swarm that never stops handing out closer nodes (Linux only: the swarm
// answers for every address of 100.64.0.0/10 through IP_PKTINFO).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "reach/dht/dht_lookup.h"
#include "tests/dht/scripted_dht_fixture.h"
#include "tests/dht/scripted_swarm.h"

namespace reach {
namespace {

using testing::kTarget;
using testing::ScriptedSwarm;

class DhtSwarm : public testing::ScriptedDhtTest {};

TEST_F(DhtSwarm, AWalkThatNeverConvergesStopsAfterAbout400QueriesAnd2001Nodes) {
  ScriptedSwarm swarm(kTarget);
  Bootstrap({1});
  const DhtLookupResult r = DhtLookup(kTarget, 0, 60000);
  EXPECT_GE(r.queries, 400);
  EXPECT_LE(r.queries, 409);
  // The last datagrams may still be on their way to the swarm when the lookup returns.
  std::vector<ScriptedSwarm::Query> queries = swarm.queries();
  for (int i = 0; i < 200 && queries.size() < static_cast<size_t>(r.queries); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    queries = swarm.queries();
  }
  EXPECT_EQ(queries.size(), static_cast<size_t>(r.queries));
  uint32_t farthest = 0;
  for (const auto& q : queries) {
    ASSERT_EQ(q.transaction_id.size(), 2u);
    const uint32_t index = uint8_t(q.transaction_id[0]) << 8 | uint8_t(q.transaction_id[1]);
    EXPECT_LE(index, 2000u);
    if (index > 0) farthest = std::max(farthest, q.to - ScriptedSwarm::HandedOutAddress(0));
  }
  // The bootstrap entry and the first 2000 handed-out nodes fill the list; later ones are
  // refused, though they are the closest.
  EXPECT_EQ(farthest, 1999u);
}

}  // namespace
}  // namespace reach
