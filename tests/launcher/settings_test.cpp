/*
 * Checks how the launcher's settings travel between the Settings struct and two files, one for the
 * game's keys and one for the launcher's own. Loading fills in defaults for missing keys and
 * brings numbers into range; writing changes the known keys and leaves other content in place.
 * WriteSettings reports failure by its result, SaveSettings through a Notice. The last tests cover
 * SanitizeName, whose rules also show in the names that LoadSettings returns.
 */
#include "launcher/settings/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "launcher/pages/player_name.h"
#include "tests/launcher/temp_folder.h"

namespace launcher {
namespace {

using launcher_test::TempFolder;
using launcher_test::WithLineEnds;

std::string Fixture(const std::string& name) {
  // getenv gives null when the variable is unset, and a std::string must not be built from that.
  // The fallback "." works only if the tests run from the top of the source tree.
  const char* source = std::getenv("QUINTORA_SOURCE");
  return std::string(source ? source : ".") + "/tests/launcher/fixtures/" + name;
}

void CopyFixture(const TempFolder& folder, const std::string& fixture, const std::string& file) {
  folder.Write(file, TempFolder::ReadFile(Fixture(fixture + "/" + file)));
}

TEST(SettingsTest, NoFilesGiveDefaultsAndTheFirstSaveCreatesBothInKeyOrder) {
  TempFolder folder;
  Settings s = LoadSettings(folder.path());
  EXPECT_TRUE(s.fullscreen);
  EXPECT_TRUE(s.vsync);
  EXPECT_EQ(s.resolution_scale, 1);
  EXPECT_EQ(s.net_name, DefaultPlayerName());
  EXPECT_EQ(s.net_port, 27360);
  EXPECT_EQ(s.game_folder, "");
  EXPECT_EQ(s.join_address, "");
  EXPECT_EQ(s.lobby_name, "");
  EXPECT_TRUE(s.public_lobby);
  EXPECT_TRUE(s.upnp);
  EXPECT_EQ(s.page, 0);

  s.net_name = "Ann";
  Notice notice;
  SaveSettings(s, folder.path(), &notice);
  EXPECT_EQ(notice.text, "");
  // A missing key is inserted at the top of its file, so the key that is set last stands first.
  // Changing the order of the Set calls changes this text.
  EXPECT_EQ(folder.Read(kGameSettingsFile),
            WithLineEnds("net_port = 27360\nnet_name = \"Ann\"\nresolution_scale = 1\n"
                         "vsync = true\nfullscreen = true\n"));
  EXPECT_EQ(folder.Read(kLauncherSettingsFile),
            WithLineEnds("page = 0\nupnp = true\npublic_lobby = true\nlobby_name = \"\"\n"
                         "join_address = \"\"\ngame_folder = \"\"\n"));
  EXPECT_EQ(folder.Entries(), 2u);
}

struct LoadCase {
  const char* game;
  const char* own;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*check)(const Settings&);
};

TEST(SettingsTest, LoadClampsAndFallsBack) {
  // Numbers out of range move to the nearest limit: port 0 becomes 1 and 65536 becomes 65535. Text
  // that is no number gives the default instead, so 273x0 reads as 27360. The value 99999999999
  // first stops at INT_MAX in GetInt and is then clamped to 65535.
  const LoadCase cases[] = {
      {"fullscreen = TRUE\nvsync = \"true\"\n", "",
       [](const Settings& s) {
         EXPECT_FALSE(s.fullscreen);
         EXPECT_TRUE(s.vsync);
       }},
      {"fullscreen =\nvsync = 1\n", "upnp = false\npublic_lobby = yes\n",
       [](const Settings& s) {
         // An empty value is not the same as a missing key: fullscreen defaults to true, yet
         // "fullscreen =" reads as false.
         EXPECT_FALSE(s.fullscreen);
         EXPECT_FALSE(s.vsync);
         EXPECT_FALSE(s.upnp);
         EXPECT_FALSE(s.public_lobby);
       }},
      {"net_port = 0\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 1); }},
      {"net_port = 65536\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 65535); }},
      {"net_port = 27361 # mine\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 27361); }},
      {"net_port = 273x0\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 27360); }},
      {"net_port = -5\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 1); }},
      {"net_port = 99999999999\n", "", [](const Settings& s) { EXPECT_EQ(s.net_port, 65535); }},
      {"resolution_scale = 9\n", "page = 7\n",
       [](const Settings& s) {
         EXPECT_EQ(s.resolution_scale, 3);
         EXPECT_EQ(s.page, 3);
       }},
      {"resolution_scale = -2\n", "page = -1\n",
       [](const Settings& s) {
         EXPECT_EQ(s.resolution_scale, 1);
         EXPECT_EQ(s.page, 0);
       }},
      {"resolution_scale = 2\n", "page = 2\n",
       [](const Settings& s) {
         EXPECT_EQ(s.resolution_scale, 2);
         EXPECT_EQ(s.page, 2);
       }},
      {"net_name = \"    \"\n", "lobby_name = \"   \"\n",
       [](const Settings& s) {
         // Both names are trimmed to nothing, but only the player name has a default to fall back
         // on. A lobby name may stay empty.
         EXPECT_EQ(s.net_name, DefaultPlayerName());
         EXPECT_EQ(s.lobby_name, "");
       }},
      {"net_name = \"  Ann \\\"Lee\\\"  \"\n", "",
       [](const Settings& s) { EXPECT_EQ(s.net_name, "Ann Lee"); }},
      {"", "game_folder = \"  /games/q \"\njoin_address = ABCDE-12345 # code\n",
       [](const Settings& s) {
         // A folder path may really begin or end with spaces, so it is not cleaned like a name.
         EXPECT_EQ(s.game_folder, "  /games/q ");
         EXPECT_EQ(s.join_address, "ABCDE-12345");
       }},
      // The launcher's keys are read from their own file only.
      {"page = 2\n", "net_port = 1000\n",
       [](const Settings& s) {
         EXPECT_EQ(s.page, 0);
         EXPECT_EQ(s.net_port, 27360);
       }},
  };
  for (const auto& c : cases) {
    // A failed check inside a lambda reports the lambda's line, so the trace adds the two file
    // texts that led to it.
    SCOPED_TRACE(std::string(c.game) + " | " + c.own);
    TempFolder folder;
    folder.Write(kGameSettingsFile, c.game);
    folder.Write(kLauncherSettingsFile, c.own);
    c.check(LoadSettings(folder.path()));
  }
}

TEST(SettingsTest, SaveKeepsWhatTheLauncherDoesNotOwn) {
  TempFolder folder;
  CopyFixture(folder, "keep", kGameSettingsFile);
  CopyFixture(folder, "keep", kLauncherSettingsFile);
  Settings s = LoadSettings(folder.path());
  EXPECT_FALSE(s.fullscreen);
  EXPECT_FALSE(s.vsync);
  EXPECT_EQ(s.net_port, 4000);
  EXPECT_EQ(s.net_name, DefaultPlayerName());  // the one under [online] is not the root's
  EXPECT_EQ(s.page, 3);
  EXPECT_EQ(s.lobby_name, "Ann Lee's game");
  EXPECT_FALSE(s.public_lobby);
  EXPECT_TRUE(s.upnp);

  s.fullscreen = true;
  s.vsync = true;
  s.resolution_scale = 2;
  s.net_name = "Ann Lee";
  s.net_port = 5000;
  s.page = 1;
  s.join_address = "1.2.3.4";
  s.game_folder = "/games/q";
  ASSERT_TRUE(WriteSettings(s, folder.path()));
  EXPECT_EQ(folder.Read(kGameSettingsFile),
            WithLineEnds(TempFolder::ReadFile(Fixture("keep/quintora.expected.toml"))));
  EXPECT_EQ(folder.Read(kLauncherSettingsFile),
            WithLineEnds(TempFolder::ReadFile(Fixture("keep/launcher.expected.toml"))));
}

TEST(SettingsTest, TableHeaderFirstHidesEveryKeyAndSaveInsertsAboveIt) {
  TempFolder folder;
  CopyFixture(folder, "header_first", kGameSettingsFile);
  Settings s = LoadSettings(folder.path());
  // The keys in the fixture come after a table header, so they are not root keys and the defaults
  // apply.
  EXPECT_TRUE(s.fullscreen);
  EXPECT_EQ(s.resolution_scale, 1);
  s.net_name = "Ann";
  ASSERT_TRUE(WriteSettings(s, folder.path()));
  EXPECT_EQ(folder.Read(kGameSettingsFile),
            WithLineEnds(TempFolder::ReadFile(Fixture("header_first/quintora.expected.toml"))));
}

TEST(SettingsTest, FolderNamesWithLineBreaksStayOneLine) {
  TempFolder folder;
  Settings s;
  s.net_name = "Ann";
  // Written raw, this value would end at "games" and leave "page = 3" as a line of its own.
  // Quoting turns the break into \n within one line.
  s.game_folder = "/home/ann/games\npage = 3";
  s.join_address = "a\tb";
  ASSERT_TRUE(WriteSettings(s, folder.path()));
  const Settings back = LoadSettings(folder.path());
  EXPECT_EQ(back.game_folder, s.game_folder);
  EXPECT_EQ(back.join_address, s.join_address);
  EXPECT_EQ(back.page, 0);
}

TEST(SettingsTest, FailedGameFileLeavesTheLauncherFileAloneAndSetsTheNotice) {
  TempFolder folder;
  // A folder under the file's name makes the write of the game file fail. The launcher file must
  // then not appear, which holds only while the game file is written first.
  std::filesystem::create_directory(folder.File(kGameSettingsFile));
  Settings s;
  s.net_name = "Ann";
  Notice notice;
  SaveSettings(s, folder.path(), &notice);
  EXPECT_EQ(notice.text, kSaveFailedNotice);
  EXPECT_TRUE(notice.error);
  EXPECT_FALSE(std::filesystem::exists(folder.File(kLauncherSettingsFile)));
}

TEST(SettingsTest, ReadOnlyFolderFailsTheSave) {
  TempFolder folder;
  folder.Write(kGameSettingsFile, "net_port = 4000\n");
  // The file itself stays writable and only new entries in the folder are refused. The save is
  // expected to fail because it needs a temporary file beside the old one. The exec bit is kept so
  // that files inside can still be opened.
  std::filesystem::permissions(
      folder.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root ignores these permission bits, so the test first tries to create a file and skips if that
  // works.
  if (std::ofstream(folder.File("probe")).is_open()) {
    GTEST_SKIP() << "this user writes into read-only folders (root)";
  }
  Settings s = LoadSettings(folder.path());
  s.net_port = 5000;
  Notice notice;
  SaveSettings(s, folder.path(), &notice);
  EXPECT_EQ(notice.text, kSaveFailedNotice);
  EXPECT_EQ(folder.Read(kGameSettingsFile), "net_port = 4000\n");
}

struct NameCase {
  std::string text;
  bool trim;
  std::string expected;
};

TEST(SanitizeNameTest, Rules) {
  const std::string letters40(40, 'a');
  // Control characters below 0x20, quotes and backslashes are dropped anywhere in the text, and
  // spaces at the ends go only when trim is set. The limit is 32 bytes, not characters, and a cut
  // must not leave half a UTF-8 sequence: 31 letters plus a two-byte é make 33 bytes, so the é
  // goes as a whole and 31 letters remain.
  const NameCase cases[] = {
      {"Ann", true, "Ann"},
      {"  Ann Lee  ", true, "Ann Lee"},
      {"  Ann Lee  ", false, "  Ann Lee  "},
      {"\tAnn\n\x1F\x01", true, "Ann"},
      {" \t Ann", true, "Ann"},  // the tab goes first, then the spaces
      {"Ann \"Lee\" \\o/", true, "Ann Lee o/"},
      {"del\x7F caf\xC3\xA9", true, "del\x7F caf\xC3\xA9"},
      {"     ", true, ""},
      {"", true, ""},
      {letters40, true, std::string(32, 'a')},
      {std::string(31, 'a') + "\xC3\xA9", true, std::string(31, 'a')},
      {std::string(30, 'a') + "\xC3\xA9", true, std::string(30, 'a') + "\xC3\xA9"},  // 32: kept
      {std::string(30, 'a') + "\xC3\xA9" + "b", true, std::string(30, 'a')},
      {std::string(30, 'a') + "\xE2\x82\xAC", true, std::string(30, 'a')},
      {std::string(29, 'a') + "\xE2\x82\xAC", true, std::string(29, 'a') + "\xE2\x82\xAC"},
      {std::string(40, '\x80'), true, ""},
      {"  " + std::string(32, 'b'), false, "  " + std::string(30, 'b')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SanitizeName(c.text, c.trim), c.expected) << "text: " << c.text;
  }
}

TEST(SanitizeNameTest, DefaultNameIsCleanAndNeverEmpty) {
  const std::string name = DefaultPlayerName();
  EXPECT_FALSE(name.empty());
  // The default must pass through the cleaning unchanged, or a saved default name would come back
  // different on the next load.
  EXPECT_EQ(SanitizeName(name, true), name);
}

}  // namespace
}  // namespace launcher
