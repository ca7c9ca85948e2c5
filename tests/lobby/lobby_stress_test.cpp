// Joiners chatting while the host kicks and starts; run under TSan too.
#include <gtest/gtest.h>

#include "tests/lobby/lobby_test_support.h"

namespace netplay {
namespace {

using testing::Chatters;
using testing::Eventually;
using testing::HasLine;
using testing::Join;

class LobbyStress : public testing::ThreeJoiners {};

TEST_F(LobbyStress, JoinersChatWhileTheHostKicksAndStarts) {
  {
    Chatters chatting({bo.get(), cy.get(), di.get()});
    std::thread host_chat([&] {
      for (int i = 0; i < 50; ++i) host->Say("host line " + std::to_string(i));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host->Kick(2);
    ASSERT_TRUE(Eventually([&] { return cy->GetStatus() == LobbyStatus::kClosed; }));
    host_chat.join();
    ASSERT_TRUE(Eventually([&] { return HasLine(bo->GetChat(), "Cy left."); }));
    auto ed = Join(*host, "Ed");
    ASSERT_TRUE(ed);
    EXPECT_EQ(ed->Seat(), 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    host->StartGame();  // joiners that stay connected: the lobby closes after the wait
    EXPECT_EQ(ed->GetStatus(), LobbyStatus::kStarting);
  }
  std::string message;
  cy->GetStatus(&message);
  EXPECT_EQ(message, "The host removed you from the lobby.");
  EXPECT_EQ(bo->GetStatus(), LobbyStatus::kStarting);
  EXPECT_EQ(di->GetStatus(), LobbyStatus::kStarting);
}

}  // namespace
}  // namespace netplay
