// The choosers come from zenity (GTK) or, where it is missing, kdialog (KDE), each started with
// an argument vector so that no text given to them is read by a shell.
#include "platform/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

using Kind = ChooserAnswer::Kind;

// Runs the chooser and reads its answer: the path it printed with exit code 0, a cancel with
// exit code 1 (both choosers' "cancelled"); anything else means it did not work.
ChooserAnswer RunForOutput(const std::string& program, const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {Kind::kNoChooser, {}};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return {Kind::kNoChooser, {}};
  }
  std::string output;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return {Kind::kNoChooser, {}};
  if (WEXITSTATUS(status) == 1) return {Kind::kCancelled, {}};
  if (WEXITSTATUS(status) != 0) return {Kind::kNoChooser, {}};
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty()) return {Kind::kCancelled, {}};
  return {Kind::kChosen, std::move(output)};
}

// On this system "*" is every file; "*.*" would leave out names without a dot. An extension
// matches in any case ("*.iso" also finds "GAME.ISO"), as it does on Windows.
std::string Pattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  if (pattern.rfind("*.", 0) != 0) return pattern;
  std::string any_case = "*.";
  for (char c : pattern.substr(2)) {
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    any_case += lower == upper ? std::string(1, c) : std::string{'[', lower, upper, ']'};
  }
  return any_case;
}

struct Chooser {
  std::string program;
  bool zenity = false;
};

// zenity, then kdialog: those of them on PATH.
std::vector<Chooser> FindChoosers() {
  std::vector<Chooser> found;
  for (const char* name : {"zenity", "kdialog"}) {
    std::string path = FindOnPath(name);
    if (!path.empty()) found.push_back({path, std::string(name) == "zenity"});
  }
  return found;
}

void AddOwner(const Chooser& chooser, uint64_t owner_window, std::vector<std::string>& args) {
  if (owner_window == 0) return;
  if (chooser.zenity) {
    args.push_back("--modal");
    args.push_back("--attach=" + std::to_string(owner_window));
  } else {
    args.push_back("--attach");
    args.push_back(std::to_string(owner_window));
  }
}

// Asks each chooser in turn until one of them works.
template <typename Arguments>
ChooserAnswer Ask(uint64_t owner_window, Arguments arguments_for) {
  for (const Chooser& chooser : FindChoosers()) {
    std::vector<std::string> args = arguments_for(chooser);
    AddOwner(chooser, owner_window, args);
    ChooserAnswer answer = RunForOutput(chooser.program, args);
    if (answer.kind != Kind::kNoChooser) return answer;
  }
  return {Kind::kNoChooser, {}};
}

}  // namespace

ChooserAnswer ChooseFileToOpen(const std::string& title, const std::vector<FileFilter>& filters,
                               uint64_t owner_window) {
  return Ask(owner_window, [&](const Chooser& chooser) {
    std::vector<std::string> args;
    if (chooser.zenity) {
      args = {"--file-selection", "--title=" + title};
      for (const FileFilter& f : filters) {
        args.push_back("--file-filter=" + f.label + " | " + Pattern(f.pattern));
      }
    } else {
      std::string filter;
      for (const FileFilter& f : filters) {
        if (!filter.empty()) filter += '\n';
        filter += Pattern(f.pattern) + "|" + f.label;
      }
      args = {"--title", title, "--getopenfilename", ".", filter};
    }
    return args;
  });
}

ChooserAnswer ChooseFolder(const std::string& title, uint64_t owner_window) {
  return Ask(owner_window, [&](const Chooser& chooser) -> std::vector<std::string> {
    if (chooser.zenity) return {"--file-selection", "--directory", "--title=" + title};
    return {"--title", title, "--getexistingdirectory", "."};
  });
}

}  // namespace platform
