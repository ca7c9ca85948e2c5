// quintora_net: the remote-play client, or with --test-host a stand-alone stream host.
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/timer_resolution.h"
#include "remote/command_line.h"
#include "remote/join.h"
#include "remote/test_host.h"
#include "remote/window.h"

int main(int argc, char** argv) {
  const platform::FineTimerResolution fine_timer;  // the 8 ms input and 16 ms pass waits
  const remote::CommandLine line = remote::ParseCommandLine(platform::ProgramArguments(argc, argv));
  switch (line.mode) {
    case remote::Mode::kJoin:
      return remote::Join(line);
    case remote::Mode::kTestHost:
      return remote::RunTestHost(line.port, line.name);
    case remote::Mode::kUsage:
      break;
  }
  remote::ShowMessageBox(remote::BoxIcon::kInformation, remote::kUsageText);
  return 1;
}
