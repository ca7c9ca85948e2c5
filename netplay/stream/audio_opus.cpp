// AudioEncoder and AudioDecoder on libopus.
#include <opus.h>

#include "netplay/stream/audio_decoder.h"
#include "netplay/stream/audio_encoder.h"

namespace netplay {
namespace {

// Enough for any packet at our bit rate; the codec never writes past what it is given.
constexpr int kMostPacketBytes = 1500;

std::string CodecError(const char* what, int code) {
  return std::string(what) + ": " + opus_strerror(code);
}

// Owns the codec handle, which CreateAudioEncoder passes in already configured.
class AudioEncoderImpl final : public AudioEncoder {
 public:
  AudioEncoderImpl(OpusEncoder* encoder, uint32_t delay) : encoder_(encoder), delay_(delay) {}
  ~AudioEncoderImpl() override { opus_encoder_destroy(encoder_); }

  bool Encode(const int16_t* samples, std::vector<uint8_t>* out) override {
    // Sized to the limit so that the codec writes in place, then cut to the packet's real length;
    // after a failure out is empty.
    out->resize(kMostPacketBytes);
    const opus_int32 size = opus_encode(encoder_, samples, static_cast<int>(kCodedFrameFrames),
                                        out->data(), kMostPacketBytes);
    if (size < 0) {
      out->clear();
      return false;
    }
    out->resize(static_cast<size_t>(size));
    return true;
  }

  // Clears the signal history but keeps the bit rate and the other settings, so nothing has to be
  // set again.
  void Reset() override { opus_encoder_ctl(encoder_, OPUS_RESET_STATE); }

  uint32_t DelayFrames() const override { return delay_; }

 private:
  OpusEncoder* encoder_;
  uint32_t delay_;
};

// Decode and Conceal both go through Run on one codec state, so calls must follow the order of the
// stream: concealment continues from whatever was decoded last.
class AudioDecoderImpl final : public AudioDecoder {
 public:
  explicit AudioDecoderImpl(OpusDecoder* decoder) : decoder_(decoder) {}
  ~AudioDecoderImpl() override { opus_decoder_destroy(decoder_); }

  bool Decode(const uint8_t* data, size_t size, std::vector<int16_t>* out) override {
    // The codec takes an empty packet as a lost one and would make up sound, so it is refused
    // here. The upper bound, 12000 bytes, also keeps the cast below in range.
    if (size == 0 || size > static_cast<size_t>(kMostPacketBytes) * 8) return false;
    // The packet's duration is not known yet, so there is room for the longest one.
    return Run(data, static_cast<opus_int32>(size), kMostPacketFrames, out);
  }

  bool Conceal(uint32_t frames, std::vector<int16_t>* out) override {
    if (frames == 0 || frames > kMostPacketFrames) return false;
    // Null data asks for concealment. The codec refuses a length that is not a multiple of 2.5 ms
    // (120 frames), and Run then returns false.
    return Run(nullptr, 0, frames, out);
  }

 private:
  bool Run(const uint8_t* data, opus_int32 size, uint32_t frames, std::vector<int16_t>* out) {
    const size_t start = out->size();
    // The codec counts frames per channel, the vector single samples: a 10 ms packet decodes to
    // 480 frames and leaves 960 samples after start.
    out->resize(start + size_t{frames} * kSoundChannels);
    const int decoded =
        opus_decode(decoder_, data, size, out->data() + start, static_cast<int>(frames), 0);
    if (decoded <= 0) {
      // Drops the added room, so the caller's earlier samples stay as they were.
      out->resize(start);
      return false;
    }
    out->resize(start + static_cast<size_t>(decoded) * kSoundChannels);
    return true;
  }

  OpusDecoder* decoder_;
};

}  // namespace

std::unique_ptr<AudioEncoder> CreateAudioEncoder(std::string* error) {
  int code = OPUS_OK;
  OpusEncoder* encoder =
      opus_encoder_create(kSoundRate, kSoundChannels, OPUS_APPLICATION_RESTRICTED_LOWDELAY, &code);
  if (!encoder) {
    *error = CodecError("no sound encoder", code);
    return nullptr;
  }
  opus_int32 delay = 0;
  // Stops at the first refusal with its code kept for the message. The look-ahead read last
  // becomes DelayFrames.
  if ((code = opus_encoder_ctl(encoder, OPUS_SET_BITRATE(kSoundBitRate))) != OPUS_OK ||
      (code = opus_encoder_ctl(encoder, OPUS_SET_INBAND_FEC(0))) != OPUS_OK ||
      (code = opus_encoder_ctl(encoder, OPUS_SET_PACKET_LOSS_PERC(0))) != OPUS_OK ||
      (code = opus_encoder_ctl(encoder, OPUS_GET_LOOKAHEAD(&delay))) != OPUS_OK) {
    // No AudioEncoderImpl owns the handle yet, so it is freed by hand.
    opus_encoder_destroy(encoder);
    *error = CodecError("sound encoder settings refused", code);
    return nullptr;
  }
  return std::make_unique<AudioEncoderImpl>(encoder, static_cast<uint32_t>(delay));
}

std::unique_ptr<AudioDecoder> CreateAudioDecoder(std::string* error) {
  int code = OPUS_OK;
  OpusDecoder* decoder = opus_decoder_create(kSoundRate, kSoundChannels, &code);
  if (!decoder) {
    *error = CodecError("no sound decoder", code);
    return nullptr;
  }
  return std::make_unique<AudioDecoderImpl>(decoder);
}

}  // namespace netplay
