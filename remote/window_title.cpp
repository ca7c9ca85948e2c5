#include "remote/window_title.h"

namespace remote {

const char kTitleWaiting[] = "Quintora online - waiting for the host's game to start...";
const char kTitleConnecting[] = "Quintora online - connecting...";
const char kTitleTestHost[] = "Quintora online - test host";

std::string RosterTitle(const netplay::Roster& roster) {
  std::string title = "Quintora online -";
  for (int seat = 0; seat < netplay::kSeatCount; ++seat) {
    if (!roster.present[seat]) continue;
    title += " P" + std::to_string(seat + 1) + ":" + roster.name[seat];
  }
  return title;
}

}  // namespace remote
