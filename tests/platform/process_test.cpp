/*
 * Starts the child program in its different modes and checks what the parent can observe: exit
 * codes, time limits, termination, working folder and environment. Start() is the shared way in
 * and uses the child that sits next to the test program. Where the child has something to tell, it
 * writes a file, which is read after Wait has returned 0.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include "tests/platform/child_program.h"
#include "tests/platform/test_folder.h"

namespace platform {
namespace {

// A failed start is recorded here and null returned, as gtest's ASSERT macros need a function
// returning void; callers therefore check the pointer before using it.
std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& arguments,
                                    const SpawnOptions& options = {}) {
  std::string error;
  auto child = SpawnProcess(testing::ChildProgram(), arguments, options, &error);
  EXPECT_TRUE(child) << error;
  return child;
}

TEST(SpawnProcessTest, ReportsExitCodes) {
  for (int code : {0, 1, 7, 255}) {
    auto child = Start({"exit", std::to_string(code)});
    ASSERT_TRUE(child);
    EXPECT_EQ(child->Wait(-1), code);
    EXPECT_FALSE(child->Running());
    EXPECT_EQ(child->Wait(0), code);  // kept once known
  }
}

TEST(SpawnProcessTest, WaitTimesOutThenTerminateEndsTheChild) {
  for (bool group : {false, true}) {
    SpawnOptions options;
    options.new_process_group = group;
    auto child = Start({"sleep", "60000"}, options);
    ASSERT_TRUE(child);
    EXPECT_GT(child->Id(), 0);
    // No value means the time ran out with the child still going, which differs from the exit code
    // 0.
    EXPECT_EQ(child->Wait(50), std::nullopt);
    EXPECT_TRUE(child->Running());
    child->Terminate(false);
    // The child would sleep for 60 s and then return 0. An end within 30 s with another code
    // therefore comes from Terminate.
    const auto code = child->Wait(30000);
    ASSERT_TRUE(code.has_value());
    EXPECT_NE(*code, 0);
  }
}

TEST(SpawnProcessTest, WorkingFolderAndEnvironment) {
  testing::TestFolder folder;
  const std::string inside = folder / "w\xC3\xB6rk folder";
  std::filesystem::create_directory(testing::Utf8Path(inside));
  SpawnOptions options;
  options.working_folder = inside;
  options.environment = {"QUINTORA_CHILD_VALUE=set by the test"};
  auto cwd = Start({"cwd", folder / "cwd.txt"}, options);
  ASSERT_TRUE(cwd);
  ASSERT_EQ(cwd->Wait(60000), 0);
  // Compares the folders themselves, not their text, since the system may spell the same folder
  // differently.
  EXPECT_TRUE(std::filesystem::equivalent(testing::Utf8Path(testing::ReadFile(folder / "cwd.txt")),
                                          testing::Utf8Path(inside)));
  auto env = Start({"env", "QUINTORA_CHILD_VALUE", folder / "env.txt"}, options);
  ASSERT_TRUE(env);
  ASSERT_EQ(env->Wait(60000), 0);
  EXPECT_EQ(testing::ReadFile(folder / "env.txt"), "set by the test");
  // The rest of the environment stays.
  auto path = Start({"env", "PATH", folder / "path.txt"}, options);
  ASSERT_TRUE(path);
  ASSERT_EQ(path->Wait(60000), 0);
  // The child writes "(unset)" when it has no such variable, so this fails if the given entries
  // replaced the whole environment.
  EXPECT_NE(testing::ReadFile(folder / "path.txt"), "(unset)");
}

TEST(SpawnProcessTest, MissingProgramIsAnErrorWithTheSystemCode) {
  testing::TestFolder folder;
  std::string error;
  int code = 0;
  auto child = SpawnProcess(folder / "missing.exe", {}, {}, &error, &code);
  EXPECT_FALSE(child);
  EXPECT_FALSE(error.empty());
  // Both POSIX (ENOENT) and Windows (ERROR_FILE_NOT_FOUND) use 2 for a missing file.
  EXPECT_EQ(code, 2);
}

TEST(FindOnPathTest, FindsOnlyWhatIsThere) {
  EXPECT_EQ(FindOnPath("quintora-no-such-program"), "");
  EXPECT_EQ(FindOnPath(""), "");
}

}  // namespace
}  // namespace platform
