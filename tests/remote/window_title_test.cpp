/*
 * Checks that RosterTitle writes a fixed prefix, then one-based number and name for present seats,
 * skipping an absent seat even when it carries a name.
 */
#include "remote/window_title.h"

#include <gtest/gtest.h>

namespace remote {
namespace {

TEST(WindowTitle, ListsPresentSeatsInOrder) {
  netplay::Roster roster;
  EXPECT_EQ(RosterTitle(roster), "Quintora online -");
  roster.present = {true, false, true, false};
  roster.name = {"Anna", "Gone", "Ben", ""};
  EXPECT_EQ(RosterTitle(roster), "Quintora online - P1:Anna P3:Ben");
  roster.present = {true, true, true, true};
  roster.name = {"a", "b c", "d", "e"};
  EXPECT_EQ(RosterTitle(roster), "Quintora online - P1:a P2:b c P3:d P4:e");
}

}  // namespace
}  // namespace remote
