// The window's titles.
#pragma once

#include <string>

#include "netplay/stream/roster.h"

namespace remote {

extern const char kTitleWaiting[];
extern const char kTitleConnecting[];
extern const char kTitleTestHost[];

// "Quintora online -" and " P<seat + 1>:<name>" for each present seat in seat order.
std::string RosterTitle(const netplay::Roster& roster);

}  // namespace remote
