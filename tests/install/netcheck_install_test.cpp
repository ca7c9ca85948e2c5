// netcheck disc-info and install, run as the programs a user would start.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/process.h"
#include "tests/install/fixture.h"

namespace install {
namespace {

namespace fs = std::filesystem;

// The code stays -1 when netcheck did not start or gave no exit code in time, which none of the
// tests expect.
struct Finished {
  int code = -1;
  std::string output;
};

// Starts netcheck with its standard output and error going to the file out.
std::unique_ptr<platform::ChildProcess> StartNetcheck(const std::vector<std::string>& args,
                                                      const std::string& out) {
  // The word "sh" becomes $0 and out becomes $1; after the shift, "$@" is netcheck with its
  // arguments. Passed this way, paths need no quoting. exec puts netcheck in the shell's place, so
  // the child's process number is netcheck's own, which the interrupt test depends on.
  std::vector<std::string> argv = {"-c", "out=$1; shift; exec \"$@\" >\"$out\" 2>&1", "sh", out,
                                   std::string(std::getenv("QUINTORA_BIN")) + "/netcheck"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string error;
  auto child = platform::SpawnProcess("/bin/sh", argv, {}, &error);
  EXPECT_TRUE(child) << error;
  return child;
}

Finished Netcheck(const TempDir& dir, const std::vector<std::string>& args) {
  const std::string out = dir.Path("netcheck.out");
  auto child = StartNetcheck(args, out);
  Finished f;
  if (!child) return f;
  // The output is read after the wait, when netcheck has written all of it. Calls with the same
  // dir reuse one file, and the shell empties it at each start.
  f.code = child->Wait(60000).value_or(-1);
  f.output = ReadAll(out);
  return f;
}

TEST(NetcheckInstall, DiscInfoListsTheFiles) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc(0x02080000));
  Finished f = Netcheck(dir, {"disc-info", image.path});
  EXPECT_EQ(f.code, 0);
  // Both title lines show the same title here because the image is the right game. Then comes one
  // line for each file with name, offset and size, in the order of kRequiredDiscFiles.
  std::string expected = "title " + TitleText(ExpectedTitleId()) + "\nexpected title " +
                         TitleText(ExpectedTitleId()) + "\n";
  for (std::string_view name : kRequiredDiscFiles) {
    const discgen::WrittenFile& w = Written(image, std::string(name));
    expected += w.name + " " + std::to_string(w.offset) + " " + std::to_string(w.size) + "\n";
  }
  EXPECT_EQ(f.output, expected);
}

TEST(NetcheckInstall, DiscInfoRefusesWithTheReadersText) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  // Takes out music.big, the last entry, so the title is right but a required file is absent.
  recipe.files.pop_back();
  Image image = WriteImage(dir, recipe);
  Finished f = Netcheck(dir, {"disc-info", image.path});
  EXPECT_EQ(f.code, 1);
  EXPECT_EQ(f.output, "That disc image isn't Quintora for Xbox 360 (it has no music.big).\n");
  // Code 2 stands for wrong usage, here a missing image and then a missing destination; 1 stands
  // for a request that was understood but failed.
  EXPECT_EQ(Netcheck(dir, {"disc-info"}).code, 2);
  EXPECT_EQ(Netcheck(dir, {"install", image.path}).code, 2);
}

TEST(NetcheckInstall, InstallsAndReportsFailures) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  Finished ok = Netcheck(dir, {"install", image.path, dir.Path("game")});
  EXPECT_EQ(ok.code, 0);
  EXPECT_EQ(ok.output, "Game installed. Have fun!\n");
  for (const auto& w : image.files) {
    EXPECT_TRUE(ReadAll(dir.Path("game/" + w.name)) == ImageBytes(image, w)) << w.name;
  }
  Finished bad = Netcheck(dir, {"install", dir.Path("nothing.iso"), dir.Path("other")});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.output, "Couldn't open the disc image.\n");
}

TEST(NetcheckInstall, ProgressBarOnlyOnATerminal) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  // script(1) gives netcheck a terminal; the paths are the test's own, without quotes in them.
  const std::string command = std::string(std::getenv("QUINTORA_BIN")) + "/netcheck install '" +
                              image.path + "' '" + dir.Path("game") + "'";
  const std::string out = dir.Path("terminal.out");
  std::string error;
  // -e makes script return netcheck's exit code, without which the check for 0 below would say
  // nothing about netcheck. -q leaves out script's own messages, and the copy it would save goes
  // to /dev/null.
  auto child = platform::SpawnProcess(
      "/bin/sh", {"-c", "script -qefc \"$1\" /dev/null >\"$2\" 2>&1", "sh", command, out}, {},
      &error);
  ASSERT_TRUE(child) << error;
  EXPECT_EQ(child->Wait(60000), 0);
  const std::string shown = ReadAll(out);
  // Searched for, not compared, because the terminal output also holds the earlier states of the
  // bar.
  EXPECT_NE(shown.find("[########################################] 100% Installing music.big..."),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Game installed. Have fun!"), std::string::npos) << shown;

  // The same installation into a file prints the closing line alone, with no trace of the bar.
  Finished piped = Netcheck(dir, {"install", image.path, dir.Path("game2")});
  EXPECT_EQ(piped.output, "Game installed. Have fun!\n");
}

TEST(NetcheckInstall, InterruptCancels) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  recipe.files[1].size = 4000u * 1048576;  // copying holes takes seconds, long enough to interrupt
  recipe.sparse = true;
  Image image = WriteImage(dir, recipe);
  const std::string game = dir.Path("game");
  auto child = StartNetcheck({"install", image.path, game}, dir.Path("netcheck.out"));
  ASSERT_TRUE(child);
  // The signal has to arrive during the copy of data.big, so the test waits for its ".part" file,
  // for at least 20 seconds if need be.
  for (int i = 0; i < 20000 && !fs::exists(game + "/data.big.part"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(fs::exists(game + "/data.big.part"));
  std::string error;
  auto kill = platform::SpawnProcess(platform::FindOnPath("kill"),
                                     {"-INT", std::to_string(child->Id())}, {}, &error);
  ASSERT_TRUE(kill) << error;
  kill->Wait(10000);
  // An exit code of 1 together with the text below shows that netcheck handled the interrupt and
  // cleaned up, instead of being ended by the signal.
  EXPECT_EQ(child->Wait(60000), 1);
  EXPECT_EQ(ReadAll(dir.Path("netcheck.out")), "Cancelled.\n");
  // default.xex was complete before data.big began, so it stays; the interrupted file leaves
  // nothing under either name.
  EXPECT_TRUE(fs::exists(game + "/default.xex"));
  EXPECT_FALSE(fs::exists(game + "/data.big.part"));
  EXPECT_FALSE(fs::exists(game + "/data.big"));
}

}  // namespace
}  // namespace install
