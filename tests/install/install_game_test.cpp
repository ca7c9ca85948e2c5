/*
 * Installs generated disc images into scratch folders and checks the files left there, the
 * progress record and the text shown to the player. InstallGame runs on the calling thread and
 * reports through an InstallProgress, which the tests read once it returns; StartInstall does the
 * same work in the background and is polled. Besides full copies, the tests cover truncated and
 * foreign images, a blocked rename, cancelling, read-only folders and lack of space. Each file is
 * expected to grow under a ".part" name and to get its own name when complete.
 */
#include "install/install_game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/install/fixture.h"

namespace install {
namespace {

namespace fs = std::filesystem;

// Installs into a fresh record and returns its error text.
std::string InstallError(const std::string& image, const std::string& destination) {
  // A new record for each call keeps counts and errors of an earlier installation out of the
  // result. finished has to be set after a failure too, since pollers wait for it; an empty text
  // means success.
  InstallProgress progress;
  InstallGame(image, destination, progress);
  EXPECT_TRUE(progress.finished);
  return progress.Error();
}

void ExpectInstalled(const Image& image, const std::string& folder) {
  for (std::string_view name : kRequiredDiscFiles) {
    SCOPED_TRACE(name);
    const discgen::WrittenFile& f = Written(image, std::string(name));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both files, possibly megabytes of
    // binary, on a mismatch. The trace above names the file instead.
    EXPECT_TRUE(ReadAll(folder + "/" + f.name) == ImageBytes(image, f));
    EXPECT_FALSE(fs::exists(folder + "/" + f.name + ".part"));
  }
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order, so they are sorted for comparing with a
  // literal list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(InstallGame, CopiesEveryFileByteForByte) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc(0x0FD90000);
  recipe.files[1].size = 9 * 1048576 + 5;  // several copy steps, the last one short
  Image image = WriteImage(dir, recipe);
  // Neither launcher nor launcher/game exists yet, so the installer has to create both levels.
  const std::string game = dir.Path("launcher/game");
  InstallProgress progress;
  InstallGame(image.path, game, progress);
  EXPECT_TRUE(progress.finished);
  EXPECT_EQ(progress.Error(), "");
  ExpectInstalled(image, game);
  uint64_t total = 0;
  for (const auto& f : image.files) total += f.size;
  EXPECT_EQ(progress.total_bytes, total);
  EXPECT_EQ(progress.done_bytes, total);
  EXPECT_EQ(InstallFraction(progress), 1.0f);
  // The label stays on the last file copied after the installation has finished.
  EXPECT_EQ(InstallLabel(progress), "Installing music.big...");
  InstallOutcome outcome = TakeInstallOutcome(progress);
  EXPECT_EQ(outcome.text, "Game installed. Have fun!");
  EXPECT_FALSE(outcome.error);
  // An exact listing also rules out leftover ".part" files and anything else the installer might
  // create.
  EXPECT_EQ(Listing(game), (std::vector<std::string>{"data.big", "default.xex", "movies.big",
                                                     "movies2.big", "music.big"}));
}

TEST(InstallGame, ReplacesAnEarlierInstallation) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  const std::string game = dir.Path("game");
  fs::create_directories(game);
  // Longer old files, and a temporary file left by an earlier attempt.
  for (std::string_view name : kRequiredDiscFiles) {
    // Had the new data been written over the old file in place, the rest of the 3000000 old bytes
    // would follow it and the comparison would fail.
    std::ofstream(game + "/" + std::string(name)) << std::string(3000000, 'o');
  }
  std::ofstream(game + "/data.big.part") << "stale";
  EXPECT_EQ(InstallError(image.path, game), "");
  ExpectInstalled(image, game);
}

TEST(InstallGame, ImageEndingInsideTheLastFileKeepsTheEarlierOnes) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  recipe.files[4].size = 6 * 1048576;
  Image full = WriteImage(dir, recipe, "full.iso");
  // The full image comes first because the cut depends on the offset it reports. music.big has
  // 6291456 bytes and the cut leaves 5242887 of them, so the copy gets through several MiB before
  // the data runs out.
  recipe.truncate_at = Written(full, "music.big").offset + 5 * 1048576 + 7;
  Image cut = WriteImage(dir, recipe, "cut.iso");
  const std::string game = dir.Path("game");
  InstallProgress progress;
  InstallGame(cut.path, game, progress);
  EXPECT_EQ(progress.Error(), "The disc image is cut short (in music.big).");
  InstallOutcome outcome = TakeInstallOutcome(progress);
  EXPECT_TRUE(outcome.error);
  EXPECT_EQ(outcome.text, progress.Error());
  // Neither music.big nor its ".part" is listed: the incomplete copy is removed, while the four
  // finished files stay.
  EXPECT_EQ(Listing(game),
            (std::vector<std::string>{"data.big", "default.xex", "movies.big", "movies2.big"}));
  for (const char* name : {"default.xex", "data.big", "movies.big", "movies2.big"}) {
    EXPECT_TRUE(ReadAll(game + "/" + name) == ImageBytes(full, Written(full, name))) << name;
  }
}

TEST(InstallGame, FailedRenameKeepsThePartFile) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  const std::string game = dir.Path("game");
  // A folder in the final file's place cannot be replaced by it.
  fs::create_directories(game + "/movies.big/keep");
  // The copy itself succeeds and just the last step, the rename, fails. The complete data
  // therefore stays under the ".part" name.
  EXPECT_EQ(InstallError(image.path, game), "Couldn't finish writing movies.big.");
  EXPECT_TRUE(ReadAll(game + "/movies.big.part") ==
              ImageBytes(image, Written(image, "movies.big")));
  EXPECT_TRUE(fs::exists(game + "/data.big"));
  // The first failure ends the installation, so movies2.big, next in order, is not begun.
  EXPECT_FALSE(fs::exists(game + "/movies2.big.part"));
}

TEST(InstallGame, ImageErrorsWriteNothing) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  // The image still has all its files; just the title in default.xex is another one, so the
  // refusal comes from the title check.
  recipe.files[0].content = discgen::XexHeader(0x4D5307E6);
  Image other = WriteImage(dir, recipe);
  InstallProgress progress;
  InstallGame(other.path, dir.Path("game"), progress);
  EXPECT_EQ(
      progress.Error(),
      "That disc image is a different game (title 4D5307E6); this port needs Quintora (2008).");
  // A total of 0 and no destination folder show that the image is refused before anything is
  // counted or created.
  EXPECT_EQ(progress.total_bytes, 0u);
  EXPECT_FALSE(fs::exists(dir.Path("game")));
  EXPECT_EQ(InstallError(dir.Path("none.iso"), dir.Path("game")), "Couldn't open the disc image.");
  EXPECT_FALSE(fs::exists(dir.Path("game")));
}

TEST(InstallGame, CancelDuringTheThirdFileKeepsTheFirstTwo) {
  TempDir dir;
  discgen::ImageRecipe recipe = GameDisc();
  // Large enough that the copy is still running when the watcher sees the file start.
  recipe.files[2].size = 2000u * 1048576;
  recipe.sparse = true;
  Image image = WriteImage(dir, recipe);
  const std::string game = dir.Path("game");
  auto progress = std::make_shared<InstallProgress>();
  // The lambda holds its own shared_ptr to the record. It also stops on finished, so an
  // installation that fails before movies.big can't leave the join below waiting for good.
  std::thread watcher([progress] {
    while (!progress->finished && progress->CurrentFile() != "movies.big") {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    progress->cancel = true;
  });
  InstallGame(image.path, game, *progress);
  // Joined before the checks, because destroying a thread that is still joinable would end the
  // whole test program.
  watcher.join();
  EXPECT_EQ(progress->Error(), "Cancelled.");
  EXPECT_EQ(Listing(game), (std::vector<std::string>{"data.big", "default.xex"}));
  EXPECT_LT(progress->done_bytes, progress->total_bytes);
}

TEST(InstallGame, StartInstallRunsOnItsOwnThread) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  std::shared_ptr<InstallProgress> progress = StartInstall(image.path, dir.Path("game"));
  for (int i = 0; i < 1000 && !progress->finished; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(progress->finished);
  EXPECT_EQ(progress->Error(), "");
  ExpectInstalled(image, dir.Path("game"));
}

TEST(InstallGame, FreshRecordReadsTheImageAtZeroPercent) {
  InstallProgress progress;
  EXPECT_EQ(InstallLabel(progress), "Reading the disc image...");
  // With total_bytes still 0 the fraction has to be 0, not the result of a division by zero.
  EXPECT_EQ(InstallFraction(progress), 0.0f);
  progress.SetCurrentFile("data.big");
  progress.total_bytes = 400;
  progress.done_bytes = 100;
  EXPECT_EQ(InstallLabel(progress), "Installing data.big...");
  // 100 / 400 is 0.25, which a float holds exactly, so EXPECT_EQ can be used.
  EXPECT_EQ(InstallFraction(progress), 0.25f);
}

TEST(InstallGame, ReadOnlyDestination) {
  TempDir dir;
  Image image = WriteImage(dir, GameDisc());
  const std::string locked = dir.Path("locked");
  std::unique_ptr<Mount> mount;
  if (IsRoot()) {
    // Root writes through permissions, so lock the folder with a read-only mount.
    mount = std::make_unique<Mount>(locked, "ro,size=100m");
    if (!mount->mounted()) GTEST_SKIP() << "cannot mount a read-only tmpfs";
  } else {
    fs::create_directories(locked);
    // Read and execute still let the test list the folder at the end, but nothing can be created
    // in it.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  // Two ways to fail: the destination exists but takes no files, then the destination itself can't
  // be created. Each message names the path that was passed in.
  EXPECT_EQ(InstallError(image.path, locked), "Couldn't write to " + locked + ".");
  EXPECT_EQ(InstallError(image.path, locked + "/game"), "Couldn't write to " + locked + "/game.");
  EXPECT_TRUE(Listing(locked).empty());
}

TEST(InstallGame, FreeSpaceNeedsTheGameAndAMargin) {
  if (!IsRoot()) GTEST_SKIP() << "needs root to mount a small tmpfs";
  TempDir dir;
  const std::string small = dir.Path("small");
  Mount mount(small, "size=69206016");  // 66 MiB
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs";
  auto game_of = [](uint64_t total) {
    discgen::ImageRecipe recipe = GameDisc();
    recipe.sparse = true;
    for (size_t i = 1; i < 4; ++i) recipe.files[i].size = 1000;
    // The last file takes up what the others leave: three files of 1000 bytes and default.xex are
    // subtracted, so the sizes add up to total exactly.
    recipe.files[4].size = total - 3000 - recipe.files[0].size;
    return recipe;
  };
  // 2 MiB of game and the 64 MiB margin fit exactly; one byte more does not.
  Image fits = WriteImage(dir, game_of(2 * 1048576), "fits.iso");
  Image over = WriteImage(dir, game_of(2 * 1048576 + 1), "over.iso");
  // The refused image goes first, while the tmpfs is still empty: 2097153 + 67108864 is 69206017,
  // one byte above its size of 69206016. The images lie outside the mount and take none of its
  // space. The text rounds 2097153 bytes to 2 MB.
  EXPECT_EQ(InstallError(over.path, small + "/game"),
            "Not enough free space: the game needs 2 MB.");
  EXPECT_EQ(InstallError(fits.path, small + "/game"), "");

  discgen::ImageRecipe huge = GameDisc();
  huge.sparse = true;
  // These three files alone make 5999 MiB, or 6290407424 bytes. That is above 4294967295, so a
  // total kept in 32 bits would wrap and print a much smaller number.
  huge.files[1].size = 3000u * 1048576;
  huge.files[2].size = 2000u * 1048576;
  huge.files[3].size = 999u * 1048576;
  huge.files[4].size = 1048576 - 4096 + 5;
  Image big = WriteImage(dir, huge, "huge.iso");
  EXPECT_EQ(InstallError(big.path, small + "/other"),
            "Not enough free space: the game needs 6000 MB.");
  // The space check comes before the first temporary file is opened.
  EXPECT_FALSE(fs::exists(small + "/other/default.xex.part"));
}

}  // namespace
}  // namespace install
