/*
 * Runs a stream host on generated content. One loop gathers four pads, asks the clock what is due,
 * and sends sound chunks and pictures to the host, with each picture also going to the local
 * window. Buttons feed back into the output: A on any seat turns the tone on, and held buttons
 * change that seat's band. The loop ends when the window closes.
 */
#include "remote/test_host.h"

#include <array>
#include <vector>

#include "netplay/stream/host.h"
#include "platform/clock.h"
#include "remote/codec_notice.h"
#include "remote/local_pad.h"
#include "remote/test_host_clock.h"
#include "remote/test_picture.h"
#include "remote/test_tone.h"
#include "remote/window.h"
#include "remote/window_title.h"

namespace remote {

int RunTestHost(uint16_t port, const std::string& name) {
  std::string error;
  const std::string notice = MissingEncoderNotice();
  const std::string title =
      notice.empty() ? kTitleTestHost : kTitleTestHost + (" (" + notice + ")");
  const auto window = OpenWindow(title, &error);
  if (!window) {
    ShowMessageBox(BoxIcon::kError, error);
    return 1;
  }
  // Started after the window, so that a failure here can be shown in a box the window owns.
  auto host = netplay::Host::Start(port, name, &error);
  if (!host) {
    window->ShowError(error);
    return 1;
  }

  std::vector<uint8_t> picture(size_t{kTestPictureStride} * kTestPictureHeight, 0);
  std::vector<int16_t> sound(kTestChunkFrames * 2);
  TestPictureInput input;
  input.scroll = 4;
  TestTone tone;
  TestHostClock clock(platform::MonotonicNanos());
  // Each pass reads the pads, then makes whatever sound and picture the clock says is due.
  while (window->HandleEvents()) {
    // Zeroed anew on each pass, so no button carries over from the pass before.
    std::array<netplay::PadState, 4> pads{};
    pads[0] = ReadLocalPad(window.get());
    for (int seat = 1; seat < 4; ++seat) host->GetInput(seat, &pads[seat]);
    bool tone_on = false;
    for (int seat = 0; seat < 4; ++seat) {
      tone_on = tone_on || (pads[seat].buttons & netplay::kPadA) != 0;
    }
    const int64_t now = platform::MonotonicNanos();
    // Several chunks can be due after a slow pass; each is filled and submitted in turn, which
    // keeps the tone's phase continuous.
    for (int chunks = clock.TakeDueChunks(now); chunks > 0; --chunks) {
      tone.Fill(tone_on, sound.data(), kTestChunkFrames);
      host->SubmitAudio(sound.data(), kTestChunkFrames);
    }
    if (clock.TakeDuePicture(now)) {
      const netplay::Roster roster = host->GetRoster();
      ++input.frame;
      for (int seat = 0; seat < 4; ++seat) {
        input.buttons[seat] = pads[seat].buttons;
        input.present[seat] = roster.present[seat];
      }
      DrawTestPicture(input, &picture);
      window->Display().Replace(picture.data(), kTestPictureWidth, kTestPictureHeight);
      window->Invalidate();
      host->SubmitVideo(picture.data(), kTestPictureWidth, kTestPictureHeight, kTestPictureStride);
      // Stripes repeat every 64 columns, so the pattern is back where it began after 16 pictures.
      input.scroll += 4;
    }
    // Reads the time again because drawing and submitting used some of the wait.
    window->WaitForEvents(clock.MillisecondsToNext(platform::MonotonicNanos()));
  }
  host.reset();  // disconnects every remote player
  return 0;
}

}  // namespace remote
