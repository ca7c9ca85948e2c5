// Sound through XAudio2 2.9, loaded at run time. The voice is fed from the jitter buffer at the
// device's own pace: two short buffers take turns, each refilled as soon as it has played.
#include <windows.h>
// after windows.h
#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <array>

#include "remote/audio_out.h"
#include "remote/audio_queue.h"

namespace remote {
namespace {

using CreateWithVersion = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR, DWORD);
using Create = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// What the system's headers call the default processor; mingw's headers give that name
// "any processor" (0xFFFFFFFF) instead.
constexpr XAUDIO2_PROCESSOR kProcessor = Processor1;

// 10 ms a buffer: what the jitter buffer holds is the delay, not what waits in the voice.
constexpr UINT32 kBufferFrames = kAudioRate / 100;

// The library stays loaded for the run once found.
HMODULE XAudio2Library() {
  static const HMODULE module =
      LoadLibraryExW(L"xaudio2_9.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module;
}

// Without any render device, creating a mastering voice can crash (it does under Wine).
bool HasRenderDevice() {
  IMMDeviceEnumerator* devices = nullptr;
  if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                              __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&devices)))) {
    return false;
  }
  IMMDevice* device = nullptr;
  const bool found = SUCCEEDED(devices->GetDefaultAudioEndpoint(eRender, eConsole, &device));
  if (device) device->Release();
  devices->Release();
  return found;
}

class AudioOutXAudio2 final : public AudioOut, public IXAudio2VoiceCallback {
 public:
  ~AudioOutXAudio2() override {
    // No callback runs once the voice is gone.
    if (source_) source_->DestroyVoice();
    if (master_) master_->DestroyVoice();
    if (engine_) engine_->Release();
  }

  void Start() {
    // COM for this thread in the multi-threaded apartment; another apartment is fine too.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HMODULE module = XAudio2Library();
    if (!module || !HasRenderDevice()) return;
    auto with_version = reinterpret_cast<CreateWithVersion>(
        reinterpret_cast<void*>(GetProcAddress(module, "XAudio2CreateWithVersionInfo")));
    auto plain =
        reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(module, "XAudio2Create")));
    HRESULT made = E_FAIL;
    if (with_version) {
      made = with_version(&engine_, 0, kProcessor, 0x0A000010);
    } else if (plain) {
      made = plain(&engine_, 0, kProcessor);
    }
    if (FAILED(made) || !engine_) return Off();
    if (FAILED(engine_->CreateMasteringVoice(&master_, XAUDIO2_DEFAULT_CHANNELS,
                                             XAUDIO2_DEFAULT_SAMPLERATE, 0, nullptr, nullptr,
                                             AudioCategory_GameEffects))) {
      return Off();
    }
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = kAudioRate;
    format.nAvgBytesPerSec = kAudioRate * kAudioFrameBytes;
    format.nBlockAlign = kAudioFrameBytes;
    format.wBitsPerSample = 16;
    if (FAILED(engine_->CreateSourceVoice(&source_, &format, 0, 2.0f, this, nullptr, nullptr))) {
      return Off();
    }
    for (size_t i = 0; i < buffers_.size(); ++i) Submit(i);
    source_->Start(0);
  }

  void Queue(const int16_t* samples, uint32_t frames) override {
    if (source_) queue_.Push(samples, frames);
  }

  bool Playing() const override { return source_ != nullptr; }
  AudioQueueCounts Counts() const override { return queue_.Counts(); }

  // The engine's thread: a buffer has played; its slot is filled again.
  void STDMETHODCALLTYPE OnBufferEnd(void* context) override {
    Submit(reinterpret_cast<uintptr_t>(context));
  }
  void STDMETHODCALLTYPE OnVoiceProcessingPassStart(UINT32) override {}
  void STDMETHODCALLTYPE OnVoiceProcessingPassEnd() override {}
  void STDMETHODCALLTYPE OnStreamEnd() override {}
  void STDMETHODCALLTYPE OnBufferStart(void*) override {}
  void STDMETHODCALLTYPE OnLoopEnd(void*) override {}
  void STDMETHODCALLTYPE OnVoiceError(void*, HRESULT) override {}

 private:
  void Submit(size_t slot) {
    auto& bytes = buffers_[slot];
    queue_.Pull(bytes.data(), bytes.size());
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = static_cast<UINT32>(bytes.size());
    buffer.pAudioData = bytes.data();
    buffer.pContext = reinterpret_cast<void*>(slot);
    source_->SubmitSourceBuffer(&buffer);
  }

  void Off() {
    if (master_) master_->DestroyVoice();
    master_ = nullptr;
    if (engine_) engine_->Release();
    engine_ = nullptr;
  }

  IXAudio2* engine_ = nullptr;
  IXAudio2MasteringVoice* master_ = nullptr;
  IXAudio2SourceVoice* source_ = nullptr;
  AudioQueue queue_;
  std::array<std::array<BYTE, kBufferFrames * kAudioFrameBytes>, 2> buffers_{};
};

}  // namespace

std::unique_ptr<AudioOut> StartAudioOut() {
  auto out = std::make_unique<AudioOutXAudio2>();
  out->Start();
  return out;
}

}  // namespace remote
