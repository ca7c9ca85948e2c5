// The launcher's application object: what the pages share (settings, the notice, the look, the
// watched child process, the game files and their installer, the online session, when the
// window draws) and the frame around the pages. Each page keeps its own state (launcher/pages/,
// launcher/lobby_screen/) and draws through this object. Only the main thread touches it.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "launcher/game_arguments.h"
#include "launcher/lobby_screen/lobby_screen.h"
#include "launcher/notice.h"
#include "launcher/online/online.h"
#include "launcher/pages/game_files.h"
#include "launcher/pages/install_panel.h"
#include "launcher/pages/join_page.h"
#include "launcher/settings/settings.h"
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
  // The watched child; null when none runs.
  platform::ChildProcess* child() const { return child_.get(); }
  bool child_is_game() const { return child_is_game_; }
  // True while the watched child is the game of a lobby this launcher hosted.
  bool hosting() const { return hosting_; }

  // The game's files in GameDataFolder, and the installer that gets them.
  GameFiles& game_files() { return game_files_; }
  const GameFiles& game_files() const { return game_files_; }
  InstallPanel& installer() { return installer_; }

  // True while a lobby or a join keeps the player on the online pages, or the own file chooser
  // on its page.
  bool PagesLocked() const;

  // Online play: the "Open lobby" action, leaving the lobby (also at exit), the host's start
  // and a background join.
  void OpenLobby();
  void LeaveLobby();
  void StartHostedGame();
  void StartJoin(const std::string& address, uint16_t port);
  // Forgets a running join from the page; its job ends on the worker pool and leaves the lobby.
  void CancelJoin();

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
  void SetFont(bool bold, int size, ImFont* font);
  // The pages' building blocks: a page's title and muted description, a section's title, an
  // empty line of height (before DPI scale), and the page's main button at the column's bottom
  // right, which takes the focus a page switch asked for.
  void PageHeading(const char* title, const char* description);
  void SectionHeading(const char* title);
  void Gap(float height);
  bool ActionButton(const char* label, bool enabled);
  // The focus a page switch or a new lobby asked for, for a page whose first control takes it
  // in place of the main button; taking it ends the request.
  bool TakeFocusRequest();

  const std::string folder;
  // Set by the shell before the first frame.
  uint64_t window = 0;  // the native window (X11 id), owner of the file dialogs
  float dpi_scale = 1.0f;
  void* logo = nullptr;  // the renderer's texture; null draws no logo

  Settings settings;
  Notice notice;
  Online online;

 private:
  void StartFrameDemand();
  void EndFrameDemand();
  // All that the lobby screen shows of other threads' state, to compare between looks.
  std::string LobbyView() const;
  void DrawSidebar();
  void DrawContent();
  void DrawPage();
  int PageKeyStep() const;

  // The online work done every frame before drawing: finished joins and starts, the joined
  // lobby's status, the router's answer, the Join page's searches.
  void OnlineFrameWork();
  // Starts the game once the lobby's start is over.
  void StartHostedProgram(const std::string& lobby_name);
  // What ChildEnded does once a hosted game has ended.
  void HostedGameEnded();
  void StartRouterJob(uint16_t port);
  // Forgets the router job and removes a mapping in place, as a router job.
  void ReleaseRouterPort();
  void StopPublicListing();

  std::map<int, ImFont*> regular_fonts_, bold_fonts_;
  std::unique_ptr<platform::ChildProcess> child_;
  bool child_is_game_ = false;
  bool hosting_ = false;
  bool focus_request_ = false;
  double redraw_at_ = std::numeric_limits<double>::infinity();
  std::string drawn_lobby_;
  double files_watched_at_ = 0;
  GameFiles game_files_;
  InstallPanel installer_;
  JoinPage join_page_;
  LobbyScreen lobby_screen_;
};

// The notice for a child's exit code; empty when there is nothing to report.
std::string ChildExitNotice(bool is_game, int exit_code);

}  // namespace launcher
