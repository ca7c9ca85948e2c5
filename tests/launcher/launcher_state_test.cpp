// What the launcher reports about its child and its game files.
#include <gtest/gtest.h>

#include <filesystem>

#include "launcher/launcher.h"
#include "launcher/settings/settings.h"
#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;

// An empty notice means there is nothing to show. Code 1 is silent for the client only; the game
// reports it. Codes print as eight hex digits, so 139 reads 0x0000008B.
TEST(ChildExitNoticeTest, Codes) {
  struct Case {
    bool is_game;
    int code;
    std::string notice;
  };
  const Case cases[] = {
      {true, 0, ""},
      {false, 0, ""},
      {false, 1, ""},  // the client already showed its own message
      {true, 1, "The game closed unexpectedly (code 0x00000001). Details are in the logs folder."},
      {false, 2,
       "The online client closed unexpectedly (code 0x00000002). Details are in the logs "
       "folder."},
      {true, 255,
       "The game closed unexpectedly (code 0x000000FF). Details are in the logs folder."},
      {true, 139,
       "The game closed unexpectedly (code 0x0000008B). Details are in the logs folder."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChildExitNotice(c.is_game, c.code), c.notice) << c.is_game << " " << c.code;
  }
}

TEST(GameFilesTest, MissingFilesInOrderAndFoldersDoNotCount) {
  TempFolder folder;
  EXPECT_EQ(MissingGameFiles(folder.path()),
            (std::vector<std::string>{"default.xex", "data.big", "movies.big", "movies2.big",
                                      "music.big"}));
  folder.Write("default.xex", "x");
  std::filesystem::create_directory(folder.File("data.big"));
  // An empty file counts as present, since only its existence as a file is checked; the folder
  // named data.big stays on the missing list.
  folder.Write("movies.big", "");
  folder.Write("movies2.big", "x");
  EXPECT_EQ(MissingGameFiles(folder.path()), (std::vector<std::string>{"data.big", "music.big"}));
  // A folder that does not exist reports all five files and does not throw.
  EXPECT_EQ(MissingGameFiles(folder.File("nowhere")).size(), 5u);
}

TEST(InstallOutcomeTest, SuccessReturnsToTheDefaultFolderAndFailureKeepsTheChoice) {
  TempFolder folder;
  Launcher app(folder.path());
  app.settings.net_name = "Ann";
  app.settings.game_folder = "/media/disc";
  // The test shares this object with the installer and plays the install's part by setting its
  // fields; no install runs.
  auto progress = std::make_shared<install::InstallProgress>();
  app.installer().Follow(progress);
  app.installer().CollectOutcome(app);  // still running
  EXPECT_TRUE(app.installer().Running());
  progress->finished = true;
  // Gives the check a time of 5, so that the -10.0 expected below can only come from
  // CollectOutcome resetting it after the success.
  app.game_files().Check(folder.path(), 5);
  app.installer().CollectOutcome(app);
  EXPECT_FALSE(app.installer().Running());
  EXPECT_EQ(app.settings.game_folder, "");
  EXPECT_EQ(LoadSettings(folder.path()).game_folder, "");
  // The empty game_folder read back above could also be a default, so the file itself must be
  // there to show that the settings were saved.
  EXPECT_TRUE(std::filesystem::exists(folder.File(kLauncherSettingsFile)));
  EXPECT_EQ(app.notice.text, "Game installed. Have fun!");
  EXPECT_FALSE(app.notice.error);
  EXPECT_EQ(app.game_files().CheckedAt(), -10.0);

  app.settings.game_folder = "/media/disc";
  // A second run needs progress of its own, as the first object is already marked finished.
  // Nothing sets finished here: Fail alone must end the run and supply the text of the notice.
  progress = std::make_shared<install::InstallProgress>();
  app.installer().Follow(progress);
  progress->Fail("Cancelled.");
  app.installer().CollectOutcome(app);
  EXPECT_EQ(app.settings.game_folder, "/media/disc");
  EXPECT_EQ(app.notice.text, "Cancelled.");
  EXPECT_TRUE(app.notice.error);
}

}  // namespace
}  // namespace launcher
