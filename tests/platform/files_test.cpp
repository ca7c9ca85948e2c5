/*
 * Tests the file helpers against real files and folders, mostly inside a test folder. The C++
 * library or the test helpers create the entries, and the platform calls must then see the same
 * thing, including for UTF-8 names. Replacing a file and asking for free space are tried both
 * where they must work and where they must fail.
 */
#include "platform/files.h"

#include <gtest/gtest.h>

#include "tests/platform/child_program.h"
#include "tests/platform/test_folder.h"

namespace platform {
namespace {

TEST(FilesTest, ExecutableFolderHoldsThisProgram) {
  const std::string folder = ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // ChildProgram() adds the separator itself, so the folder must come without one.
  EXPECT_NE(folder.back(), PathSeparator());
  EXPECT_TRUE(DirectoryExists(folder));
  EXPECT_TRUE(FileExists(testing::ChildProgram()));
}

// Names beyond ASCII go through UTF-16 on Windows; each call must agree with the C++ library.
TEST(FilesTest, NonAsciiNames) {
  testing::TestFolder folder;
  // The names hold characters of two, three and four UTF-8 bytes; the last kind takes a surrogate
  // pair in UTF-16.
  const std::string names[] = {"plain.txt", "caf\xC3\xA9 cr\xC3\xA8me.toml",
                               "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", "game \xF0\x9F\x8E\xAE"};
  for (const std::string& name : names) {
    const std::string file = folder / name;
    const std::string dir = folder / (name + " folder");
    testing::WriteFile(file, "contents");
    std::filesystem::create_directory(testing::Utf8Path(dir));
    EXPECT_TRUE(std::filesystem::is_regular_file(testing::Utf8Path(file))) << name;
    EXPECT_TRUE(FileExists(file)) << name;
    EXPECT_FALSE(DirectoryExists(file)) << name;
    EXPECT_TRUE(DirectoryExists(dir)) << name;
    EXPECT_FALSE(FileExists(dir)) << name;
    EXPECT_TRUE(FreeSpace(dir).has_value()) << name;
    EXPECT_TRUE(FreeSpace(file).has_value()) << name;
  }
  EXPECT_FALSE(FileExists(folder / "missing"));
  EXPECT_FALSE(DirectoryExists(folder / "missing"));
}

TEST(FilesTest, MoveReplaceOverwritesAndReportsFailure) {
  testing::TestFolder folder;
  const std::string from = folder / "new \xC3\xA9.tmp";
  const std::string to = folder / "settings \xC3\xA9.toml";
  testing::WriteFile(from, "new");
  testing::WriteFile(to, "old");
  std::string error;
  ASSERT_TRUE(MoveReplace(from, to, &error)) << error;
  EXPECT_EQ(testing::ReadFile(to), "new");
  EXPECT_FALSE(FileExists(from));
  // The first move took the source away, so this one must fail, set the error and leave the target
  // as it was.
  EXPECT_FALSE(MoveReplace(from, to, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(testing::ReadFile(to), "new");
}

TEST(FilesTest, FreeSpaceOfAMissingVolumeIsUnknown) {
  testing::TestFolder folder;
  EXPECT_GT(FreeSpace(folder.path()).value_or(0), 0u);
  // The slash binds tighter than the plus, so this asks about "no/such" in the folder, whose
  // parent is missing too.
  EXPECT_FALSE(FreeSpace(folder / "no" + PathSeparator() + "such").has_value());
}

}  // namespace
}  // namespace platform
