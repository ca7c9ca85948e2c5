// When the window draws without input: the times the pages asked for, and the cheap looks the
// shell takes while it sleeps at what other threads change without waking it.
#include <algorithm>
#include <limits>

#include "launcher/launcher.h"
#include "launcher/settings/folders.h"
#include "platform/clock.h"

namespace launcher {
namespace {

constexpr double kNever = std::numeric_limits<double>::infinity();

double Now() { return static_cast<double>(platform::MonotonicNanos()) / 1e9; }

void Append(std::string* view, const std::vector<uint8_t>& bytes) {
  view->append(bytes.begin(), bytes.end());
  view->push_back('\n');
}

// The count and the newest line stand for the whole chat, and the line still reveals a change when
// the count stays the same.
void AppendChat(std::string* view, const std::vector<netplay::ChatLine>& chat) {
  *view += std::to_string(chat.size());
  if (!chat.empty()) Append(view, netplay::EncodeChatLine(chat.back()));
}

}  // namespace

// The earliest request wins: asking for 2 s and then 0.5 s leaves 0.5 s.
void Launcher::DrawAgainIn(double seconds) { redraw_at_ = std::min(redraw_at_, Now() + seconds); }

double Launcher::SecondsToNextFrame() const {
  return redraw_at_ == kNever ? kNever : std::max(0.0, redraw_at_ - Now());
}

// Drops earlier requests, so a page that wants another timed frame must ask again.
void Launcher::StartFrameDemand() { redraw_at_ = kNever; }

// Keeps the view that Watch compares with later.
void Launcher::EndFrameDemand() { drawn_lobby_ = LobbyView(); }

double Launcher::WatchInterval() const { return online.InLobby() ? 0.05 : 0.5; }

bool Launcher::Watch() {
  if (online.InLobby() && LobbyView() != drawn_lobby_) return true;
  const double now = Now();
  // Looks at the game files at most every 2 s, though in a lobby WatchInterval suggests a call
  // every 0.05 s.
  if (now - files_watched_at_ < 2.0) return false;
  files_watched_at_ = now;
  return game_files_.Changed(GameDataFolder(settings, folder));
}

// Only ever compared for equality, so the text needs no readable form.
std::string Launcher::LobbyView() const {
  std::string view;
  if (online.host) {
    Append(&view, netplay::EncodeRoster(online.host->GetState()));
    AppendChat(&view, online.host->GetChat());
  }
  if (online.client) {
    Append(&view, netplay::EncodeRoster(online.client->GetState()));
    AppendChat(&view, online.client->GetChat());
    std::string message;
    view += std::to_string(static_cast<int>(online.client->GetStatus(&message))) + message;
  }
  if (online.announcer) view += reach::PublicListingLine(online.announcer->GetStatus());
  return view;
}

}  // namespace launcher
