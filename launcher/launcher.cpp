/*
 * Starts a child process from the launcher's folder, remembers what kind it is, and turns its exit
 * code into a notice. StartChild fills child_ and ChildEnded empties it, so the kind and hosting
 * flags describe the child between those two calls. The font lookup and the page lock serve the
 * pages.
 */
#include "launcher/launcher.h"

#include <cstdio>

#include "launcher/settings/folders.h"
#include "platform/files.h"

namespace launcher {

Launcher::Launcher(std::string launcher_folder) : folder(std::move(launcher_folder)) {}

void Launcher::SaveSettings() { launcher::SaveSettings(settings, folder, &notice); }

bool Launcher::StartChild(const std::string& program, const std::vector<std::string>& arguments,
                          bool is_game) {
  const std::string name = platform::ExecutableFileName(program);
  std::string path = JoinPath(folder, name);
  std::vector<std::string> argv = arguments;
  // Where the native name already ends in ".exe" both paths are equal and wine is not tried. If
  // neither file or no wine is found, path stays unchanged and the spawn below reports the
  // failure.
  const std::string windows_build = JoinPath(folder, program + ".exe");
  if (!platform::FileExists(path) && windows_build != path && platform::FileExists(windows_build)) {
    // A player who runs the Windows game under Wine is served the same way.
    const std::string wine = platform::FindOnPath("wine");
    if (!wine.empty()) {
      // Wine takes the program as its first argument, so the Windows build's path goes before the
      // program's own arguments.
      argv.insert(argv.begin(), windows_build);
      path = wine;
    }
  }
  platform::SpawnOptions options;
  options.working_folder = folder;
  int code = 0;
  child_ = platform::SpawnProcess(path, argv, options, nullptr, &code);
  if (!child_) {
    notice.Set("Couldn't start " + name + " (error " + std::to_string(code) +
                   "). Keep the launcher in the same folder as the game.",
               true);
    return false;
  }
  child_is_game_ = is_game;
  // A new child starts as not hosted, so a caller that starts a hosted game must set the flag
  // after this returns.
  hosting_ = false;
  notice.Clear();
  return true;
}

void Launcher::StartRemoteClient(const JoinedLobby& lobby, int seat, int wait_seconds) {
  StartChild(kClientProgram, ClientArgumentList(lobby, settings.net_name, seat, wait_seconds),
             false);
}

std::string ChildExitNotice(bool is_game, int exit_code) {
  // The remote-play client ends with 1 after showing its own message.
  if (exit_code == 0 || (!is_game && exit_code == 1)) return {};
  char code[24];
  // The cast shows a negative code as its bit pattern. Even a 64-bit long needs only 19 bytes:
  // "0x", 16 digits and the terminator.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(exit_code));
  return std::string(is_game ? "The game" : "The online client") + " closed unexpectedly (code " +
         code + "). Details are in the logs folder.";
}

void Launcher::ChildEnded(int exit_code) {
  child_.reset();
  // hosting_ is cleared only after this test. The exit notice comes last, so it replaces one set
  // during the hosted game's clean-up.
  if (hosting_) HostedGameEnded();
  hosting_ = false;
  const std::string text = ChildExitNotice(child_is_game_, exit_code);
  if (!text.empty()) notice.Set(text, true);
}

bool Launcher::PagesLocked() const {
  return online.InLobby() || online.join.Running() || installer_.chooser().IsOpen();
}

ImFont* Launcher::Font(bool bold, int size) const {
  const auto& fonts = bold ? bold_fonts_ : regular_fonts_;
  // Picks the smallest loaded size that is not below the wanted one, else the largest. With 15 and
  // 17 loaded, 16 gives 17 and so does 20; with none loaded the result is null.
  auto it = fonts.lower_bound(size);
  if (it != fonts.end()) return it->second;
  return fonts.empty() ? nullptr : fonts.rbegin()->second;
}

void Launcher::SetFont(bool bold, int size, ImFont* font) {
  (bold ? bold_fonts_ : regular_fonts_)[size] = font;
}

}  // namespace launcher
