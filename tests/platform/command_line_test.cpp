/*
 * Checks that arguments survive the trip to a real child process byte for byte. The child is told
 * to write the arguments it got into a report file, with a zero byte after each. Once it has
 * ended, the same text is built from the list that was sent and the two are compared.
 */
#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "platform/process.h"
#include "tests/platform/child_program.h"
#include "tests/platform/test_folder.h"

namespace platform {
namespace {

// What the child program receives is what was sent: on Windows this goes through the quoting,
// UTF-16 and the system's own splitting of the command line.
TEST(ProgramArgumentsTest, ReachTheChildUnchanged) {
  testing::TestFolder folder;
  const std::string report = folder / "args \xC3\xA9t\xC3\xA9";
  // With a space inside, "C:\Program Files\" needs quotes on Windows, where its last backslash
  // would otherwise escape the closing quote.
  const std::vector<std::string> sent = {"plain",
                                         "",
                                         "two words",
                                         "tab\there",
                                         "\"",
                                         "say \"hi\"",
                                         "a\\\"b",
                                         "C:\\Program Files\\",
                                         "back\\\\slashes\\\\",
                                         "\\\\server\\share",
                                         "--name=J\xC3\xBCrgen \xE6\x97\xA5\xE6\x9C\xAC",
                                         "emoji \xF0\x9F\x8E\xAE",
                                         "trailing space ",
                                         " leading",
                                         "a\"b\"c",
                                         "\\"};
  // The child uses up these two itself and reports from index 2 on, so the report holds just what
  // was sent.
  std::vector<std::string> arguments = {"args", report};
  arguments.insert(arguments.end(), sent.begin(), sent.end());
  std::string error;
  auto child = SpawnProcess(testing::ChildProgram(), arguments, {}, &error);
  ASSERT_TRUE(child) << error;
  ASSERT_EQ(child->Wait(60000), 0);
  std::string expected;
  // The zero byte keeps an empty argument visible and "two words" distinct from two arguments.
  for (const auto& a : sent) expected += a + '\0';
  EXPECT_EQ(testing::ReadFile(report), expected);
}

}  // namespace
}  // namespace platform
