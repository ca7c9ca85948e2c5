// netcheck: the project's diagnostic command, one subcommand per network or installer facility.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tools/netcheck/command.h"

namespace netcheck {

// The list is built on the first call, so file-scope Register objects can reach it before main,
// whichever source file is initialized first.
std::vector<Command>& Commands() {
  static std::vector<Command> commands;
  return commands;
}

void Say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  // Output to a pipe is normally held back in a buffer; flushing each line lets a program reading
  // it react at once.
  std::fflush(stdout);
}

// Returns kUsage even when no command has this name, so callers can return its result directly.
int UsageError(const std::string& name) {
  for (const Command& c : Commands()) {
    if (c.name == name)
      std::fprintf(stderr, "usage: netcheck %s %s\n", name.c_str(), c.usage.c_str());
  }
  return kUsage;
}

}  // namespace netcheck

namespace {

void PrintHelp(std::FILE* out) {
  // A copy, so sorting for display leaves the registered list in its own order.
  auto commands = netcheck::Commands();
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::fprintf(out, "usage: netcheck COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& c : commands) std::fprintf(out, "  %s %s\n", c.name.c_str(), c.usage.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // UTF-8 on every OS (on Windows argv is in the ANSI code page).
  std::vector<std::string> args = platform::ProgramArguments(argc, argv);
  if (args.empty()) {
    PrintHelp(stderr);
    return netcheck::kUsage;
  }
  const std::string name = args.front();
  // Drops the command's name, so args[0] in a Run function is the first argument after it.
  args.erase(args.begin());
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp(stdout);
    return netcheck::kOk;
  }
  for (const auto& c : netcheck::Commands()) {
    if (c.name == name) return c.run(args);
  }
  std::fprintf(stderr, "netcheck: unknown command '%s'\n", name.c_str());
  PrintHelp(stderr);
  return netcheck::kUsage;
}
