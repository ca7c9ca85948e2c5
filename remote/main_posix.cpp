// quintora_net: the remote-play client, or with --test-host a stand-alone stream host.
#include <string>
#include <vector>

#include "remote/command_line.h"
#include "remote/join.h"
#include "remote/test_host.h"
#include "remote/window.h"

int main(int argc, char** argv) {
  // Skips the program name; with argc 0 both iterators equal argv, so the list is empty instead of
  // starting past its end.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const remote::CommandLine line = remote::ParseCommandLine(arguments);
  switch (line.mode) {
    case remote::Mode::kJoin:
      return remote::Join(line);
    case remote::Mode::kTestHost:
      return remote::RunTestHost(line.port, line.name);
    case remote::Mode::kUsage:
      break;
  }
  // Usage mode breaks out to here, while the other two cases return their own exit code.
  remote::ShowMessageBox(remote::BoxIcon::kInformation, remote::kUsageText);
  return 1;
}
