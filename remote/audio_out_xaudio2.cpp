// Sound through XAudio2 2.9, loaded at run time: each chunk is one buffer of its own copy.
#include <windows.h>
// after windows.h
#include <mmdeviceapi.h>
#include <xaudio2.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

#include "remote/audio_out.h"
#include "remote/audio_queue.h"

namespace remote {
namespace {

using CreateWithVersion = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR, DWORD);
using Create = HRESULT(WINAPI*)(IXAudio2**, UINT32, XAUDIO2_PROCESSOR);

// What the system's headers call the default processor; mingw's headers give that name
// "any processor" (0xFFFFFFFF) instead.
constexpr XAUDIO2_PROCESSOR kProcessor = Processor1;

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
    // No callback runs once the voice is gone: the buffers still queued are freed with playing_.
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
    source_->Start(0);
  }

  void Queue(const int16_t* samples, uint32_t frames) override {
    if (!source_) return;
    const UINT32 bytes = frames * kAudioFrameBytes;
    XAUDIO2_BUFFER buffer{};
    {
      std::lock_guard<std::mutex> hold(playing_lock_);
      if (playing_.size() >= static_cast<size_t>(kMaxQueuedChunks)) return;
      auto copy = std::make_unique<BYTE[]>(bytes);
      std::memcpy(copy.get(), samples, bytes);
      buffer.AudioBytes = bytes;
      buffer.pAudioData = copy.get();
      buffer.pContext = copy.get();
      playing_.push_back(std::move(copy));
    }
    if (FAILED(source_->SubmitSourceBuffer(&buffer))) Forget(buffer.pContext);
  }

  bool Playing() const override { return source_ != nullptr; }

  // The engine's thread: a buffer has played.
  void STDMETHODCALLTYPE OnBufferEnd(void* context) override { Forget(context); }
  void STDMETHODCALLTYPE OnVoiceProcessingPassStart(UINT32) override {}
  void STDMETHODCALLTYPE OnVoiceProcessingPassEnd() override {}
  void STDMETHODCALLTYPE OnStreamEnd() override {}
  void STDMETHODCALLTYPE OnBufferStart(void*) override {}
  void STDMETHODCALLTYPE OnLoopEnd(void*) override {}
  void STDMETHODCALLTYPE OnVoiceError(void*, HRESULT) override {}

 private:
  void Forget(void* copy) {
    std::lock_guard<std::mutex> hold(playing_lock_);
    auto found = std::find_if(playing_.begin(), playing_.end(),
                              [&](const std::unique_ptr<BYTE[]>& p) { return p.get() == copy; });
    if (found != playing_.end()) playing_.erase(found);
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
  std::mutex playing_lock_;
  // The copy of each buffer submitted and not yet ended, oldest first.
  std::deque<std::unique_ptr<BYTE[]>> playing_;
};

}  // namespace

std::unique_ptr<AudioOut> StartAudioOut() {
  auto out = std::make_unique<AudioOutXAudio2>();
  out->Start();
  return out;
}

}  // namespace remote
