/*
 * Turns lobby state into printed lines, and typed lines and stop signals into something a loop can
 * poll. The printer remembers what it showed last and prints only differences. A background thread
 * splits stdin into lines and queues them under a mutex, so the polling side never waits for
 * typing. Signals only raise a flag, which the loops have to check themselves.
 */
#include "tools/netcheck/lobby_console.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "netplay/wire/clean_wire_text.h"
#include "platform/console.h"
#include "tools/netcheck/command.h"

namespace netcheck {
namespace {

std::atomic<bool> stop_requested{false};

// Only sets an atomic flag, since little else is allowed inside a signal handler.
extern "C" void OnStopSignal(int) { stop_requested = true; }

// Roster and chat names arrive as the lobby sent them: no control byte of theirs reaches the
// terminal.
std::string Printable(const std::string& text) {
  return netplay::CleanWireText(text, text.size(), "");
}

bool SameLine(const netplay::ChatLine& a, const netplay::ChatLine& b) {
  return a.slot == b.slot && a.name == b.name && a.text == b.text;
}

}  // namespace

std::string LobbyRow(const netplay::LobbyInfo& info) {
  // Eight hex digits and the terminating zero.
  char id[9];
  std::snprintf(id, sizeof id, "%08X", info.instance_id);
  return info.address + "\t" + std::to_string(info.port) + "\t" + netplay::LobbyRowTitle(info) +
         "\t" + netplay::LobbyRowSubtitle(info) + "\t" + id;
}

std::string RosterLine(const netplay::LobbyState& state) {
  std::string line = "Roster " + Printable(state.name) + ":";
  for (int seat = 0; seat < netplay::kLobbySeats; ++seat) {
    line += (seat ? ", seat " : " seat ") + std::to_string(seat);
    if (!state.seated[seat]) {
      line += " free";
    } else {
      line += " " + Printable(state.player_names[seat]) +
              (state.ready[seat] ? " (ready)" : " (not ready)");
    }
  }
  return line;
}

std::string ChatText(const netplay::ChatLine& line) {
  // A negative slot marks a system line, which has no sender to name.
  if (line.slot < 0) return "Chat: " + line.text;
  return "Chat " + Printable(line.name) + ": " + line.text;
}

bool LobbyPrinter::Roster(const netplay::LobbyState& state) {
  std::string line = RosterLine(state);
  // Compares the printed text, not the state, so a change that the line doesn't show prints
  // nothing. The first call always prints, as an empty optional equals no string.
  if (last_roster_ == line) return false;
  Say(line);
  last_roster_ = std::move(line);
  return true;
}

void LobbyPrinter::Chat(const std::vector<netplay::ChatLine>& chat) {
  // The history keeps its last 100 lines: the new lines follow the longest overlap of the old
  // history's end with the new history's start.
  size_t overlap = std::min(last_chat_.size(), chat.size());
  // Tries the longest overlap first. With a, b, c before and b, c, d now, 3 fails, 2 matches and
  // only d is printed. If nothing matches, overlap ends at 0 and the whole history is printed.
  for (; overlap > 0; --overlap) {
    const size_t from = last_chat_.size() - overlap;
    bool same = true;
    for (size_t i = 0; i < overlap && same; ++i) same = SameLine(last_chat_[from + i], chat[i]);
    if (same) break;
  }
  for (size_t i = overlap; i < chat.size(); ++i) Say(ChatText(chat[i]));
  last_chat_ = chat;
}

// thread_ is declared last in the class, so the mutex, queue and flag exist before Read starts
// using them.
StdinLines::StdinLines() : thread_([this] { Read(); }) {}

StdinLines::~StdinLines() {
  // Has to be set before the join, or Read would go on for as long as stdin stays open.
  stop_ = true;
  thread_.join();
}

void StdinLines::Read() {
  const auto keep = [this](std::string line) {
    // Drops the carriage return of a CRLF line end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
  };
  std::string bytes;
  bool open = true;
  while (open && !stop_) {
    open = platform::ReadStdin(100, &bytes);
    // bytes keeps an unfinished line between reads: "ab\ncd" queues "ab" and leaves "cd" waiting
    // for its newline.
    for (size_t end; (end = bytes.find('\n')) != std::string::npos; bytes.erase(0, end + 1)) {
      keep(bytes.substr(0, end));
    }
  }
  if (!open && !bytes.empty()) keep(std::move(bytes));  // a last line without its end
}

// Returns at once; an empty result means no line is waiting, not that stdin has ended.
std::optional<std::string> StdinLines::Next() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

void CatchStopSignals() {
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
}

bool StopRequested() { return stop_requested; }

bool OptionValue(const std::vector<std::string>& args, size_t* i, const char* name,
                 std::string* value) {
  // On failure i stays where it was, so the caller can try another option name at the same place.
  if (args[*i] != name || *i + 1 >= args.size()) return false;
  *value = args[++*i];
  return true;
}

// Accepts plain decimal text only, with both bounds included; "12x", "+5" and empty text give
// nothing.
std::optional<int> ParseNumber(const std::string& text, int low, int high) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high) {
    return std::nullopt;
  }
  return value;
}

void PollPause() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

}  // namespace netcheck
