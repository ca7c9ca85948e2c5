// netcheck's subcommands register themselves here, one file each.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace netcheck {

// Exit codes shared by every subcommand.
constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Command {
  std::string name;
  std::string usage;  // the arguments after the name, shown by --help
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<Command>& Commands();

struct Register {
  explicit Register(Command command) { Commands().push_back(std::move(command)); }
};

// Prints one line and flushes it, so that scripts reading through a pipe see it at once.
void Say(const std::string& line);
// Prints "usage: netcheck NAME USAGE" on stderr and returns kUsage.
int UsageError(const std::string& name);

}  // namespace netcheck
