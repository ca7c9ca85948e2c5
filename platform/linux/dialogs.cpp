// The choosers come from zenity (GTK) or, where it is missing, kdialog (KDE), each started with
// an argument vector so that no text given to them is read by a shell.
#include "platform/dialogs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

extern char** environ;

namespace platform {
namespace {

// Runs program and returns what it printed, when it ended with exit code 0.
std::optional<std::string> RunForOutput(const std::string& program,
                                        const std::vector<std::string>& arguments) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return std::nullopt;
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
    return std::nullopt;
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
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty()) return std::nullopt;
  return output;
}

// On this system "*" is every file; "*.*" would leave out names without a dot.
std::string Pattern(const std::string& pattern) { return pattern == "*.*" ? "*" : pattern; }

struct Chooser {
  std::string program;
  bool zenity = false;
};

std::optional<Chooser> FindChooser() {
  for (const char* name : {"zenity", "kdialog"}) {
    std::string path = FindOnPath(name);
    if (!path.empty()) return Chooser{path, std::string(name) == "zenity"};
  }
  return std::nullopt;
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

}  // namespace

std::optional<std::string> ChooseFileToOpen(const std::string& title,
                                            const std::vector<FileFilter>& filters,
                                            uint64_t owner_window) {
  std::optional<Chooser> chooser = FindChooser();
  if (!chooser) return std::nullopt;
  std::vector<std::string> args;
  if (chooser->zenity) {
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
  AddOwner(*chooser, owner_window, args);
  return RunForOutput(chooser->program, args);
}

std::optional<std::string> ChooseFolder(const std::string& title, uint64_t owner_window) {
  std::optional<Chooser> chooser = FindChooser();
  if (!chooser) return std::nullopt;
  std::vector<std::string> args;
  if (chooser->zenity) {
    args = {"--file-selection", "--directory", "--title=" + title};
  } else {
    args = {"--title", title, "--getexistingdirectory", "."};
  }
  AddOwner(*chooser, owner_window, args);
  return RunForOutput(chooser->program, args);
}

}  // namespace platform
