#include "remote/join.h"

#include <atomic>
#include <string>

#include "netplay/stream/client.h"
#include "platform/clock.h"
#include "remote/audio_out.h"
#include "remote/local_pad.h"
#include "remote/window.h"
#include "remote/window_title.h"

namespace remote {
namespace {

constexpr int kRetryWaitMs = 500;
constexpr int kPollWaitMs = 8;
// Only an address that refused or could not be reached is tried again.
constexpr char kRetriedError[] = "could not connect";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

int Join(const CommandLine& line) {
  std::string error;
  const auto window = OpenWindow(line.wait != 0 ? kTitleWaiting : kTitleConnecting, &error);
  if (!window) {
    ShowMessageBox(BoxIcon::kError, error);
    return 1;
  }
  const auto audio = StartAudioOut();

  // The reason is written before the flag is set and read only after the flag was seen.
  std::string reason;
  std::atomic<bool> disconnected{false};
  netplay::ClientCallbacks callbacks;
  callbacks.on_frame = [&window](const netplay::Frame& frame) {
    window->Display().Replace(frame.pixels.data(), frame.width, frame.height);
    window->Invalidate();
  };
  callbacks.on_audio = [&audio](const int16_t* samples, uint32_t frames) {
    audio->Queue(samples, frames);
  };
  callbacks.on_roster = [&window](const netplay::Roster& roster) {
    window->SetTitle(RosterTitle(roster));
  };
  callbacks.on_disconnected = [&](const std::string& text) {
    reason = text;
    disconnected = true;
    window->Invalidate();  // wakes the playing loop
  };

  const int64_t deadline = platform::MonotonicNanos() + int64_t{line.wait} * 1000000000;
  std::unique_ptr<netplay::Client> client;
  while (window->HandleEvents()) {
    client = netplay::Client::Connect(line.join_host, line.join_port, line.name, line.slot,
                                      callbacks, &error);
    if (client || platform::MonotonicNanos() >= deadline || !StartsWith(error, kRetriedError)) {
      break;
    }
    window->WaitForEvents(kRetryWaitMs);
  }
  if (!client) {
    // A window closed while connecting ends quietly.
    if (!window->HandleEvents()) return 0;
    window->ShowError(error);
    return 1;
  }

  while (window->HandleEvents()) {
    if (disconnected) {
      window->ShowError("Disconnected: " + reason);
      break;
    }
    client->SendInput(ReadLocalPad(window.get()));
    window->WaitForEvents(kPollWaitMs);
  }
  client.reset();  // no callback runs after this
  return 0;
}

}  // namespace remote
