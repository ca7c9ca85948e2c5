#include "remote/join.h"

#include <atomic>
#include <mutex>
#include <string>

#include "netplay/stream/client.h"
#include "platform/clock.h"
#include "remote/audio_out.h"
#include "remote/codec_notice.h"
#include "remote/connect_attempt.h"
#include "remote/local_pad.h"
#include "remote/sound_arrival.h"
#include "remote/stats_overlay.h"
#include "remote/window.h"
#include "remote/window_title.h"

namespace remote {
namespace {

constexpr int kRetryWaitMs = 500;
// The window's pace while an attempt runs on its own thread.
constexpr int kConnectingWaitMs = 50;
constexpr int kPollWaitMs = 8;
// The statistics overlay's figures are taken over this long.
constexpr int64_t kStatsPeriodNs = 500000000;
// Only an address that refused or could not be reached is tried again.
constexpr netplay::ConnectFailure kRetried = netplay::ConnectFailure::kUnreachable;

}  // namespace

int Join(const CommandLine& line) {
  std::string error;
  const auto window = OpenWindow(line.wait != 0 ? kTitleWaiting : kTitleConnecting, &error);
  if (!window) {
    ShowMessageBox(BoxIcon::kError, error);
    return 1;
  }
  const auto audio = StartAudioOut();
  // The player learns why the window stays black.
  const std::string missing_decoder = MissingDecoderNotice();

  // The reason is written before the flag is set and read only after the flag was seen.
  std::string reason;
  std::atomic<bool> disconnected{false};
  netplay::ClientCallbacks callbacks;
  callbacks.on_frame = [&window](const netplay::Frame& frame) {
    window->Display().Replace(frame.pixels.data(), frame.width, frame.height);
    window->Invalidate();
  };
  // When sound arrives tells how long it waited on the way, device or not.
  std::mutex arrival_lock;
  SoundArrival arrival;
  callbacks.on_audio = [&](const int16_t* samples, uint32_t frames) {
    {
      std::lock_guard<std::mutex> hold(arrival_lock);
      arrival.Add(platform::MonotonicNanos(), frames);
    }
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
    netplay::ConnectFailure failure = netplay::ConnectFailure::kNone;
    {
      ConnectAttempt attempt(line, callbacks, [&window] { window->Invalidate(); });
      while (!attempt.Done() && window->HandleEvents()) window->WaitForEvents(kConnectingWaitMs);
      if (!attempt.Done()) break;  // the window was closed: the attempt is cancelled
      client = attempt.Take(&error, &failure);
    }
    if (client || platform::MonotonicNanos() >= deadline || failure != kRetried) {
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

  // Without a decoder the window stays black: the overlay says why from the start.
  StatsOverlay overlay(line.stats || !missing_decoder.empty());
  if (!missing_decoder.empty()) overlay.AddStatusLine(missing_decoder);
  int64_t stats_due = 0;
  while (window->HandleEvents()) {
    if (disconnected) {
      window->ShowError("Disconnected: " + reason);
      break;
    }
    client->SendInput(ReadLocalPad(window.get()));
    const bool toggled = window->TakeStatsKeyPresses() % 2 == 1;
    if (toggled) overlay.Toggle();
    const int64_t now = platform::MonotonicNanos();
    if (toggled || now >= stats_due) {
      stats_due = now + kStatsPeriodNs;
      StatsSample sample;
      sample.now_ns = now;
      sample.client = client->Stats();
      sample.display = window->Display().Counts();
      sample.sound = audio->Counts();
      sample.sound_playing = audio->Playing();
      {
        std::lock_guard<std::mutex> hold(arrival_lock);
        sample.sound_delay_ns = arrival.DelayNs();
      }
      window->Display().SetOverlay(overlay.Lines(sample));
      window->Invalidate();
    }
    window->WaitForEvents(kPollWaitMs);
  }
  client.reset();  // no callback runs after this
  return 0;
}

}  // namespace remote
