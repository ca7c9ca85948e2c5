// Starting the game and the online client as real child processes, and what their exit codes
// show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "launcher/launcher.h"
#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;

// A program that writes its working folder and arguments, one a line, to record.txt.
void WriteRecorder(const TempFolder& folder, const std::string& name) {
  folder.Write(name,
               "#!/bin/sh\npwd > \"$(dirname \"$0\")/record.txt\"\n"
               "for a in \"$@\"; do echo \"$a\" >> \"$(dirname \"$0\")/record.txt\"; done\n"
               "exit 3\n");
  // A file written through a stream is not executable, and starting it would fail without this.
  std::filesystem::permissions(folder.File(name), std::filesystem::perms::owner_all);
}

// Waits up to 20 seconds, then passes the code to ChildEnded, after which app.child() is null and
// must not be used. A child that has not ended by then fails the test and counts as -1.
int WaitForChild(Launcher& app) {
  const auto code = app.child()->Wait(20000);
  EXPECT_TRUE(code.has_value());
  app.ChildEnded(code.value_or(-1));
  return code.value_or(-1);
}

TEST(StartChildTest, GameGetsItsArgumentsAndTheLauncherFolder) {
  TempFolder folder;
  WriteRecorder(folder, "quintora");
  Launcher app(folder.path());
  app.notice.Set("an old error", true);
  ASSERT_TRUE(app.StartChild(kGameProgram, GameArgumentList(true, "Alice's game", "/g/q/"), true));
  EXPECT_EQ(app.notice.text, "");  // starting clears the notice
  EXPECT_TRUE(app.child_is_game());
  EXPECT_EQ(WaitForChild(app), 3);
  // The recorder's first line is its working folder. The lobby name keeps its space and apostrophe
  // as one argument, and /g/q/ arrives without its last slash.
  EXPECT_EQ(folder.Read("record.txt"),
            folder.path() + "\n--net_host\n--net_lobby=Alice's game\n--game_data_root=/g/q\n");
  EXPECT_EQ(app.notice.text,
            "The game closed unexpectedly (code 0x00000003). Details are in the logs folder.");
  EXPECT_TRUE(app.notice.error);
  EXPECT_EQ(app.child(), nullptr);
}

TEST(StartChildTest, RemoteClientGetsTheJoinArguments) {
  TempFolder folder;
  WriteRecorder(folder, "quintora_net");
  Launcher app(folder.path());
  app.settings.net_name = "Ann Lee";
  app.StartRemoteClient({"192.168.1.20", 4000}, 2, 90);
  ASSERT_NE(app.child(), nullptr);
  EXPECT_FALSE(app.child_is_game());
  WaitForChild(app);
  // Each option and its value are separate arguments here, and the host and port are joined into
  // one.
  EXPECT_EQ(folder.Read("record.txt"), folder.path() +
                                           "\n--join\n192.168.1.20:4000\n--name\nAnn Lee\n"
                                           "--slot\n2\n--wait\n90\n");
}

TEST(StartChildTest, MissingProgramSaysSoAndWatchesNothing) {
  TempFolder folder;
  Launcher app(folder.path());
  EXPECT_FALSE(app.StartChild(kClientProgram, {}, false));
  EXPECT_EQ(app.child(), nullptr);
  // Error 2 is ENOENT, no such file: nothing was written to the folder.
  EXPECT_EQ(app.notice.text,
            "Couldn't start quintora_net (error 2). Keep the launcher in the same folder as the "
            "game.");
  EXPECT_TRUE(app.notice.error);
}

TEST(StartChildTest, WindowsGameRunsThroughWine) {
  TempFolder folder, tools;
  // These bytes are never run, because the wine found first on the changed PATH is the recorder.
  folder.Write("quintora.exe", "MZ");
  WriteRecorder(tools, "wine");
  const std::string path = std::getenv("PATH");
  setenv("PATH", (tools.path() + ":" + path).c_str(), 1);
  Launcher app(folder.path());
  const bool started = app.StartChild(kGameProgram, {"--game_data_root=/g"}, true);
  // Restored before the assertion, which leaves the test on failure and would pass the altered
  // PATH on to later tests.
  setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(started) << app.notice.text;
  WaitForChild(app);
  // The record lies in tools because the recorder writes next to itself, yet the working folder it
  // noted is the launcher's.
  EXPECT_EQ(tools.Read("record.txt"),
            folder.path() + "\n" + folder.File("quintora.exe") + "\n--game_data_root=/g\n");
}

}  // namespace
}  // namespace launcher
