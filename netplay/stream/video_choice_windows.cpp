// On Windows the Media Foundation transforms come first: they may use the graphics card. Where
// they are missing (Windows N editions without the Media Feature Pack, Wine's missing encoder)
// or Media Foundation does not start, the built-in x264 and libavcodec stand in.
#include <objbase.h>
// after objbase.h
#include <mfapi.h>

#include "netplay/stream/video_codecs.h"

namespace netplay {
namespace {

thread_local bool media_foundation = false;

}  // namespace

// COM in the multi-threaded apartment (a thread already in another one counts as started) and
// Media Foundation in its light mode; neither is ever undone. Coding works without them.
bool StartVideoCoding() {
  if (!media_foundation) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    media_foundation = (SUCCEEDED(com) || com == RPC_E_CHANGED_MODE) &&
                       SUCCEEDED(MFStartup(MF_VERSION, MFSTARTUP_LITE));
  }
  return true;
}

std::unique_ptr<VideoEncoder> CreateEncoder(uint32_t width, uint32_t height, uint32_t frame_rate,
                                            uint32_t bit_rate) {
  if (ChosenCodecs() == CodecChoice::kNone) return nullptr;
  if (media_foundation && ChosenCodecs() == CodecChoice::kAll) {
    if (auto encoder = CreateMfEncoder(width, height, frame_rate, bit_rate)) return encoder;
  }
  return CreateX264Encoder(width, height, frame_rate, bit_rate);
}

std::unique_ptr<VideoDecoder> CreateDecoder() {
  if (ChosenCodecs() == CodecChoice::kNone) return nullptr;
  if (media_foundation && ChosenCodecs() == CodecChoice::kAll) {
    if (auto decoder = CreateMfDecoder()) return decoder;
  }
  return CreateLibavDecoder();
}

}  // namespace netplay
