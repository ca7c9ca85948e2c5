/*
 * Runs the disc image and folder choosers against fake zenity and kdialog scripts, to check both
 * the exact arguments a chooser gets and what becomes of its answer. FakeChoosers points the
 * process's PATH at its own folder for as long as it lives; a test installs scripts, sets their
 * answers, calls the chooser and then reads the recorded arguments. The last test carries the
 * chosen path on into a real installation.
 */
#include "install/game_pickers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "install/install_game.h"
#include "tests/install/fixture.h"

namespace install {
namespace {

namespace fs = std::filesystem;

// Stand-ins for zenity and kdialog on a PATH of their own: each records its arguments, one a
// line, and answers with its ".answer" file (exit code 1, "cancelled", when there is none).
// Only shell built-ins are used, since PATH holds nothing else.
class FakeChoosers {
 public:
  // The old PATH is copied before the body replaces it. The new one holds just the scratch folder,
  // so a zenity or kdialog installed on the machine can't be found. The destructor puts PATH back
  // before dir_ is removed; a PATH that was unset comes back as an empty one.
  FakeChoosers() : old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    setenv("PATH", dir_.Path().c_str(), 1);
  }
  ~FakeChoosers() { setenv("PATH", old_path_.c_str(), 1); }

  // The script finds its two files through $0, so they sit beside it under its own name. Each run
  // overwrites ".args", which leaves the latest call's arguments. The read loop drops a last line
  // without a newline, so an answer has to end in "\n"; an empty answer file prints nothing and
  // still exits with 0.
  void Install(const std::string& name) {
    const std::string path = dir_.Path(name);
    std::ofstream(path) << "#!/bin/sh\n"
                           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
                           "[ -f \"$0.answer\" ] || exit 1\n"
                           "while IFS= read -r line; do printf '%s\\n' \"$line\"; done < "
                           "\"$0.answer\"\n";
    fs::permissions(path, fs::perms::owner_all);
  }
  void Answer(const std::string& name, const std::string& text) {
    std::ofstream(dir_.Path(name + ".answer")) << text;
  }
  // Empty when the chooser was not run, because its ".args" file is then missing.
  std::vector<std::string> Arguments(const std::string& name) const {
    std::ifstream in(dir_.Path(name + ".args"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  const TempDir& dir() const { return dir_; }

 private:
  TempDir dir_;
  std::string old_path_;
};

using Lines = std::vector<std::string>;
using Kind = platform::ChooserAnswer::Kind;

// The chosen path, or nothing for any other answer.
std::optional<std::string> Chosen(const platform::ChooserAnswer& answer) {
  if (answer.kind != Kind::kChosen) return std::nullopt;
  return answer.path;
}

TEST(GamePickers, ZenityAsksForTheDiscImage) {
  FakeChoosers fake;
  fake.Install("zenity");
  fake.Install("kdialog");
  fake.Answer("zenity", "/home/player/My Games/quintora.iso\n");
  // The window's number is passed on in decimal: 0x2a00007 is 44040192 + 7, the 44040199 after
  // --attach below.
  EXPECT_EQ(Chosen(ChooseDiscImage(0x2a00007)), "/home/player/My Games/quintora.iso");
  EXPECT_EQ(fake.Arguments("zenity"),
            (Lines{"--file-selection", "--title=Choose your Quintora (Xbox 360) disc image",
                   "--file-filter=Xbox 360 disc image (*.iso) | *.[iI][sS][oO]",
                   "--file-filter=All files | *", "--modal", "--attach=44040199"}));
  // kdialog is installed as well, so its missing record shows that zenity is tried first and that
  // its answer ends the search.
  EXPECT_TRUE(fake.Arguments("kdialog").empty());

  fake.Answer("zenity", "/srv/games/quintora\n");
  // With 0 for the window, neither --modal nor --attach is passed.
  EXPECT_EQ(Chosen(ChooseGameFolder(0)), "/srv/games/quintora");
  EXPECT_EQ(fake.Arguments("zenity"),
            (Lines{"--file-selection", "--directory",
                   "--title=Choose the folder with your Quintora disc files"}));
}

TEST(GamePickers, KdialogWhenZenityIsMissing) {
  FakeChoosers fake;
  fake.Install("kdialog");
  fake.Answer("kdialog", "/media/disc.iso\n");
  EXPECT_EQ(Chosen(ChooseDiscImage(77)), "/media/disc.iso");
  EXPECT_EQ(
      fake.Arguments("kdialog"),
      (Lines{"--title", "Choose your Quintora (Xbox 360) disc image", "--getopenfilename", ".",
             "*.[iI][sS][oO]|Xbox 360 disc image (*.iso)", "*|All files", "--attach", "77"}));
  fake.Answer("kdialog", "/media/folder\n");
  EXPECT_EQ(Chosen(ChooseGameFolder(0)), "/media/folder");
  EXPECT_EQ(fake.Arguments("kdialog"),
            (Lines{"--title", "Choose the folder with your Quintora disc files",
                   "--getexistingdirectory", "."}));
}

TEST(GamePickers, TellsACancelFromAMissingOrBrokenChooser) {
  FakeChoosers fake;
  EXPECT_EQ(ChooseDiscImage(0).kind, Kind::kNoChooser);
  EXPECT_EQ(ChooseGameFolder(0).kind, Kind::kNoChooser);
  fake.Install("zenity");
  EXPECT_EQ(ChooseDiscImage(0).kind, Kind::kCancelled);  // exit code 1
  fake.Answer("zenity", "");                             // exit code 0 with no path
  EXPECT_EQ(ChooseGameFolder(0).kind, Kind::kCancelled);

  // A zenity that fails (its own error code, or not a program at all) hands over to kdialog,
  // and without kdialog to the caller's own chooser.
  for (const char* broken : {"#!/bin/sh\nexit 255\n", "not a program\n"}) {
    // Writing over the file keeps the execute permission Install gave it, so this zenity is still
    // found on PATH and fails when it is run.
    std::ofstream(fake.dir().Path("zenity")) << broken;
    EXPECT_EQ(ChooseDiscImage(0).kind, Kind::kNoChooser) << broken;
    fake.Install("kdialog");
    fake.Answer("kdialog", "/media/disc.iso\n");
    EXPECT_EQ(Chosen(ChooseDiscImage(0)), "/media/disc.iso") << broken;
    // The next round again expects kNoChooser first, which a kdialog left in place would break.
    fs::remove(fake.dir().Path("kdialog"));
  }
}

TEST(GamePickers, ChosenPathIsNeverReadByAShell) {
  FakeChoosers fake;
  fake.Install("zenity");
  const std::string odd = "/tmp/a b/$(touch x)`id`;|&'\".iso";
  fake.Answer("zenity", odd + "\n");
  // A shell expanding the path would change its quotes and substitutions, so equality catches it.
  // The fake passes the text through unaltered, since read -r keeps backslashes and printf gets
  // the line as an argument.
  EXPECT_EQ(Chosen(ChooseDiscImage(0)), odd);
  EXPECT_FALSE(fs::exists(fake.dir().Path("x")));
  EXPECT_FALSE(fs::exists("x"));
}

TEST(GamePickers, InstallFromTheChosenImage) {
  FakeChoosers fake;
  fake.Install("zenity");
  Image image = WriteImage(fake.dir(), GameDisc());
  fake.Answer("zenity", image.path + "\n");
  const auto chosen = Chosen(ChooseDiscImage(0));
  ASSERT_TRUE(chosen);
  std::shared_ptr<InstallProgress> progress = StartInstall(*chosen, fake.dir().Path("game"));
  // StartInstall returns while the copy is still running. The loop gives it at least 10 seconds,
  // 1000 sleeps of 10 ms, before the check below fails.
  for (int i = 0; i < 1000 && !progress->finished; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(progress->finished);
  EXPECT_EQ(TakeInstallOutcome(*progress).text, "Game installed. Have fun!");
  EXPECT_TRUE(fs::exists(fake.dir().Path("game/music.big")));
}

}  // namespace
}  // namespace install
