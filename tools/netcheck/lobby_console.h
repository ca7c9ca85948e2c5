// What netcheck's lobby commands share: the printed forms of rows, rosters and chat, the
// commands typed on stdin, and the end on SIGINT/SIGTERM.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "netplay/lobby/lobby_info.h"
#include "netplay/lobby/lobby_state.h"

namespace netcheck {

// ADDRESS, PORT, TITLE, SUBTITLE, INSTANCE_ID (8 upper-case hex digits), tab-separated.
std::string LobbyRow(const netplay::LobbyInfo& info);
// "Roster NAME: seat 0 Ana (ready), seat 1 Bo (not ready), seat 2 free, seat 3 free"
std::string RosterLine(const netplay::LobbyState& state);
// "Chat Bo: hello", or "Chat: Bo joined." for a system line.
std::string ChatText(const netplay::ChatLine& line);

// Prints roster changes and new chat lines as a lobby's getters show them.
class LobbyPrinter {
 public:
  // True when the roster differs from the last one printed.
  bool Roster(const netplay::LobbyState& state);
  void Chat(const std::vector<netplay::ChatLine>& chat);

 private:
  std::optional<std::string> last_roster_;
  std::vector<netplay::ChatLine> last_chat_;
};

// Lines typed on stdin, read on a thread of their own; the end of stdin just stops them.
class StdinLines {
 public:
  StdinLines();
  ~StdinLines();  // ends the reading within a tenth of a second
  StdinLines(const StdinLines&) = delete;
  StdinLines& operator=(const StdinLines&) = delete;
  std::optional<std::string> Next();

 private:
  void Read();

  std::mutex mutex_;
  std::deque<std::string> lines_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Installs SIGINT/SIGTERM handlers; true once either arrived.
void CatchStopSignals();
bool StopRequested();

// "--name VALUE" style options: true and *value set when args[*i] is name with a value after it.
bool OptionValue(const std::vector<std::string>& args, size_t* i, const char* name,
                 std::string* value);
std::optional<int> ParseNumber(const std::string& text, int low, int high);

// Sleeps one polling interval of the commands' loops.
void PollPause();

}  // namespace netcheck
