// The tests' virtual displays as programs in network namespaces of their own meet them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/remote/x_session.h"

namespace {

using remote_test::WaitUntil;
using remote_test::XSession;

// Another X server started in a network namespace of its own takes the display's number there
// and replaces the display's socket file in /tmp/.X11-unix (Xvfb looks only at the abstract
// sockets of its own namespace): a program that the session starts in a namespace still opens
// its window on the session's display.
TEST(TestDisplay, AProgramInANamespaceKeepsTheDisplayWhenAnotherServerTakesItsSocketFile) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for network and mount namespaces";
  remote_test::Watchdog watchdog(120);
  std::string why;
  XSession x(&why);
  if (!why.empty()) GTEST_SKIP() << why;
  const std::string file = "/tmp/.X11-unix/X" + x.display().substr(1);
  const auto inode = [&] {
    struct stat status {};
    return stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
  };
  const ino_t ours = inode();
  ASSERT_NE(ours, 0u);
  auto other = x.Run("/usr/bin/unshare", {"-n", "--", platform::FindOnPath("Xvfb"), x.display(),
                                          "-nolisten", "tcp", "-screen", "0", "320x240x24"});
  ASSERT_TRUE(WaitUntil(
      [&] {
        const ino_t now = inode();
        return now != 0 && now != ours;
      },
      30000))
      << "the other server did not take the socket file";
  auto program = x.RunInNamespace({"/usr/bin/unshare", "-n", "-m"},
                                  std::string(std::getenv("QUINTORA_BIN")) + "/quintora_net",
                                  {"--test-host"}, {"SDL_AUDIODRIVER=dummy"});
  EXPECT_TRUE(x.WaitForTitle("Quintora online - test host", 30000)) << program->Stderr();
}

}  // namespace
