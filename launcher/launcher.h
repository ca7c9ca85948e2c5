// The launcher's one application object: settings, the notice, the watched child process and
// everything the pages draw from. Only the main thread touches it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/install_progress.h"
#include "launcher/game_arguments.h"
#include "launcher/notice.h"
#include "launcher/settings.h"
#include "platform/process.h"

struct ImFont;

namespace launcher {

inline constexpr char kGameProgram[] = "quintora";
inline constexpr char kClientProgram[] = "quintora_net";

class Launcher {
 public:
  // folder: where the launcher lives (LauncherFolder); settings files and children live there.
  explicit Launcher(std::string folder);

  // Writes both settings files; a failure shows the notice.
  void SaveSettings();
  // Draws every page; called once per frame inside a user-interface frame.
  void DrawPages();

  // Starts a program from the launcher's folder and watches it. On failure the notice says why.
  // On Linux a missing program whose Windows build (".exe") is there is started through wine.
  bool StartChild(const std::string& program, const std::vector<std::string>& arguments,
                  bool is_game);
  void StartRemoteClient(const JoinedLobby& lobby, int seat, int wait_seconds);
  // The shell calls this once the watched child has ended, with its exit code.
  void ChildEnded(int exit_code);

  // Fills missing_game_files from GameDataFolder.
  void CheckGameFiles();
  // True while a lobby or a join keeps the player on the online pages.
  bool PagesLocked() const;
  // Asks the next frame to check the game files again.
  void RecheckGameFiles() { last_game_files_check = -10.0; }

  // A font of the given pixel size (before DPI scale); the shell loads every size the pages use.
  ImFont* Font(bool bold, int size) const;

  const std::string folder;
  uint64_t window = 0;  // the native window (X11 id), owner of the file dialogs
  float dpi_scale = 1.0f;
  std::map<int, ImFont*> regular_fonts, bold_fonts;
  void* logo = nullptr;  // the renderer's texture; null draws no logo
  Settings settings;
  std::vector<std::string> missing_game_files;
  double last_game_files_check = -10.0;
  Notice notice;
  std::unique_ptr<platform::ChildProcess> child;
  bool child_is_game = false;
  bool hosting = false;
  std::shared_ptr<install::InstallProgress> install_progress;  // while an installation runs
  bool focus_request = false;

 private:
  void DrawSidebar();
  void DrawContent();
  void DrawPlayPage();
  void DrawSettingsPage();
  void DrawGameFilesButtons();
  void GameFilesPanel();
  bool ActionButton(const char* label, bool enabled);
  void PageHeading(const char* title, const char* description);
  void SectionHeading(const char* title);
  void Gap(float height);
  int PageKeyStep() const;
};

// The five files of a complete game folder, in the order they are reported.
inline constexpr const char* kRequiredGameFiles[] = {"default.xex", "data.big", "movies.big",
                                                     "movies2.big", "music.big"};
// The names of kRequiredGameFiles missing from folder (a folder in a file's place is missing).
std::vector<std::string> MissingGameFiles(const std::string& folder);

// The notice for a child's exit code; empty when there is nothing to report.
std::string ChildExitNotice(bool is_game, int exit_code);

}  // namespace launcher
