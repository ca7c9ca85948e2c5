// netcheck install IMAGE DEST: installs the game files from a disc image, as the launcher does.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "install/install_game.h"
#include "platform/console.h"
#include "tools/netcheck/command.h"

namespace {

void DrawBar(const install::InstallProgress& progress) {
  constexpr int kWidth = 40;
  float fraction = install::InstallFraction(progress);
  // Rounds down, so 0.99 fills 39 of 40 places and the bar is full only at 1.
  int filled = static_cast<int>(fraction * kWidth);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kWidth, '.');
  // The carriage return redraws the same line, and padding the label to 40 columns wipes out a
  // longer earlier one.
  std::fprintf(stderr, "\r[%s] %3.0f%% %-40s", bar.c_str(), 100.0 * fraction,
               install::InstallLabel(progress).c_str());
  std::fflush(stderr);
}

int Install(const std::vector<std::string>& args) {
  if (args.size() != 2) return netcheck::UsageError("install");
  auto progress = std::make_shared<install::InstallProgress>();
  platform::SetFlagOnInterrupt(&progress->cancel);
  // The thread borrows args and progress by reference, so it must be joined before this function
  // returns.
  std::thread worker([&] { install::InstallGame(args[0], args[1], *progress); });
  const bool bar = platform::StderrIsTerminal();
  // Only finished ends the wait; an interrupt by itself doesn't leave the loop.
  while (!progress->finished) {
    if (bar) DrawBar(*progress);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  worker.join();
  if (bar) {
    // The last drawing may be 100 ms old, so the end state is drawn once more.
    DrawBar(*progress);
    std::fputc('\n', stderr);
  }
  install::InstallOutcome outcome = install::TakeInstallOutcome(*progress);
  netcheck::Say(outcome.text);
  return outcome.error ? netcheck::kFailed : netcheck::kOk;
}

netcheck::Register reg({"install", "IMAGE DEST", Install});

}  // namespace
