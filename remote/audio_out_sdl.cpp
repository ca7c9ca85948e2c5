// Sound through an SDL2 audio device whose callback drains the chunk queue.
#include <SDL.h>

#include "remote/audio_out.h"
#include "remote/audio_queue.h"

namespace remote {
namespace {

class AudioOutSdl : public AudioOut {
 public:
  ~AudioOutSdl() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);  // waits for a running callback
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  void Start() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    started_ = true;
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    // 10 ms a pull; SDL's disk driver (used by tests) paces itself in whole milliseconds, so
    // this is the size at which it keeps real time.
    want.samples = kAudioRate / 100;
    want.callback = &AudioOutSdl::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the device really plays.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }

  void Queue(const int16_t* samples, uint32_t frames) override {
    if (device_ != 0) queue_.Push(samples, frames);
  }

  bool Playing() const override { return device_ != 0; }
  AudioQueueCounts Counts() const override { return queue_.Counts(); }

 private:
  static void SDLCALL Fill(void* self, Uint8* out, int size) {
    static_cast<AudioOutSdl*>(self)->queue_.Pull(out, static_cast<size_t>(size));
  }

  bool started_ = false;
  SDL_AudioDeviceID device_ = 0;
  AudioQueue queue_;
};

}  // namespace

std::unique_ptr<AudioOut> StartAudioOut() {
  auto out = std::make_unique<AudioOutSdl>();
  out->Start();
  return out;
}

}  // namespace remote
