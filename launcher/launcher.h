// The launcher's one application object: settings, the notice, the watched child process and
// everything the pages draw from. Only the main thread touches it.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "install/install_progress.h"
#include "launcher/game_arguments.h"
#include "launcher/notice.h"
#include "launcher/online/online.h"
#include "launcher/pages/file_chooser.h"
#include "launcher/settings/settings.h"
#include "platform/process.h"

struct ImFont;

namespace netplay {
struct ChatLine;
struct LobbyState;
}  // namespace netplay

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
  // True while a lobby or a join keeps the player on the online pages, or the own file chooser
  // on its page.
  bool PagesLocked() const;
  // Asks the next frame to check the game files again.
  void RecheckGameFiles() { last_game_files_check = -10.0; }

  // Online play: the "Open lobby" action, leaving the lobby (also at exit), the host's start,
  // a background join, and what the shell does once a hosted game has ended.
  void OpenLobby();
  void LeaveLobby();
  void StartHostedGame();
  void StartJoin(const std::string& address, uint16_t port);
  // Forgets a running join from the page; its job ends on the worker pool and leaves the lobby.
  void CancelJoin();
  void HostedGameEnded();
  // Starts the game once the lobby's start is over.
  void StartHostedProgram(const std::string& lobby_name);
  // Forgets the router job and removes a mapping in place, as a router job.
  void ReleaseRouterPort();

  // Drawing on demand (the window sleeps while nothing changes). Pages ask for a frame at a
  // later time (a search's next start, a progress bar); the shell sleeps until the earliest of
  // those, an event, or a change that Watch finds, which it calls every WatchInterval seconds.
  void DrawAgainIn(double seconds);
  double SecondsToNextFrame() const;  // infinity when no page asked
  double WatchInterval() const;
  // Cheap looks at what other threads change without waking the loop (the lobby, its chat and
  // listing; the game files): true when a frame should show it.
  bool Watch();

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
  FileChooser chooser;  // the launcher's own, where the system has none
  Online online;

 private:
  void StartFrameDemand();
  void EndFrameDemand();
  // All that the lobby screen shows of other threads' state, to compare between looks.
  std::string LobbyView() const;
  void DrawSidebar();
  void DrawContent();
  void DrawPage();
  void DrawPlayPage();
  void DrawSettingsPage();
  void DrawGameFilesButtons();
  void GameFilesPanel();
  bool ActionButton(const char* label, bool enabled);
  void PageHeading(const char* title, const char* description);
  void SectionHeading(const char* title);
  void Gap(float height);
  int PageKeyStep() const;

  double redraw_at_ = std::numeric_limits<double>::infinity();
  std::string drawn_lobby_;
  double files_watched_at_ = 0;

  void OnlineFrameWork();
  void RunGameSearches();
  void StartRouterJob(uint16_t port);
  void StopPublicListing();
  void PlayerNameField();
  void DrawHostPage();
  void DrawJoinPage();
  void DrawGameList();
  void DrawLobbyScreen();
  void DrawSeatBadge(int seat, bool seated);
  void DrawSeats(const netplay::LobbyState& state, int own_seat);
  void DrawInvitation(const netplay::LobbyState& state);
  void DrawChat(const std::vector<netplay::ChatLine>& chat, bool waiting_hint);
};

// The five files of a complete game folder, in the order they are reported.
inline constexpr const char* kRequiredGameFiles[] = {"default.xex", "data.big", "movies.big",
                                                     "movies2.big", "music.big"};
// The names of kRequiredGameFiles missing from folder (a folder in a file's place is missing).
std::vector<std::string> MissingGameFiles(const std::string& folder);

// The notice for a child's exit code; empty when there is nothing to report.
std::string ChildExitNotice(bool is_game, int exit_code);

}  // namespace launcher
