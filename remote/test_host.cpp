#include "remote/test_host.h"

#include <array>
#include <vector>

#include "netplay/stream/host.h"
#include "remote/local_pad.h"
#include "remote/test_picture.h"
#include "remote/test_tone.h"
#include "remote/window.h"
#include "remote/window_title.h"

namespace remote {
namespace {

constexpr uint32_t kChunkFrames = 800;  // 16.7 ms at 48 kHz
constexpr int kPassWaitMs = 16;

}  // namespace

int RunTestHost(uint16_t port, const std::string& name) {
  std::string error;
  const auto window = OpenWindow(kTitleTestHost, &error);
  if (!window) {
    ShowMessageBox(BoxIcon::kError, error);
    return 1;
  }
  auto host = netplay::Host::Start(port, name, &error);
  if (!host) {
    window->ShowError(error);
    return 1;
  }

  std::vector<uint8_t> picture(size_t{kTestPictureStride} * kTestPictureHeight, 0);
  std::vector<int16_t> sound(kChunkFrames * 2);
  TestPictureInput input;
  input.scroll = 4;
  TestTone tone;
  while (window->HandleEvents()) {
    std::array<netplay::PadState, 4> pads{};
    pads[0] = ReadLocalPad(window.get());
    for (int seat = 1; seat < 4; ++seat) host->GetInput(seat, &pads[seat]);
    const netplay::Roster roster = host->GetRoster();
    ++input.frame;
    bool tone_on = false;
    for (int seat = 0; seat < 4; ++seat) {
      input.buttons[seat] = pads[seat].buttons;
      input.present[seat] = roster.present[seat];
      tone_on = tone_on || (pads[seat].buttons & netplay::kPadA) != 0;
    }
    DrawTestPicture(input, &picture);
    window->Display().Replace(picture.data(), kTestPictureWidth, kTestPictureHeight);
    window->Invalidate();
    host->SubmitVideo(picture.data(), kTestPictureWidth, kTestPictureHeight, kTestPictureStride);
    tone.Fill(tone_on, sound.data(), kChunkFrames);
    host->SubmitAudio(sound.data(), kChunkFrames);
    window->WaitForEvents(kPassWaitMs);
    input.scroll += 4;
  }
  host.reset();  // disconnects every remote player
  return 0;
}

}  // namespace remote
