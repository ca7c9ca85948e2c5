// The H.264 encoder on x264: Baseline profile, tuned for the lowest latency.
#include <algorithm>
#include <thread>

#include "netplay/stream/colour_conversion.h"
#include "netplay/stream/video_codecs.h"

extern "C" {
#include <x264.h>
}

namespace netplay {
namespace {

constexpr int kMostSliceThreads = 4;

// Capped at the mean with half a second of buffer, so a picture never bursts far above it.
void SetRate(x264_param_t* param, uint32_t bits_per_second) {
  param->rc.i_bitrate = static_cast<int>(bits_per_second / 1000);
  param->rc.i_vbv_max_bitrate = param->rc.i_bitrate;
  param->rc.i_vbv_buffer_size = param->rc.i_bitrate / 2;
}

class X264Encoder final : public VideoEncoder {
 public:
  X264Encoder(x264_t* encoder, uint32_t width, uint32_t height)
      : encoder_(encoder), width_(width), height_(height), nv12_(size_t{width} * height * 3 / 2) {}
  ~X264Encoder() override { x264_encoder_close(encoder_); }

  bool Encode(const uint8_t* pixels, size_t stride, bool force_keyframe, std::vector<uint8_t>* out,
              bool* keyframe) override {
    BgraToNv12(pixels, stride, width_, height_, nv12_.data());
    return EncodeNv12(nv12_.data(), force_keyframe, out, keyframe);
  }

  bool EncodeNv12(const uint8_t* nv12, bool force_keyframe, std::vector<uint8_t>* out,
                  bool* keyframe) override {
    out->clear();
    *keyframe = false;
    x264_picture_t in, encoded;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_NV12;
    in.img.i_plane = 2;
    // x264 only reads the planes.
    in.img.plane[0] = const_cast<uint8_t*>(nv12);
    in.img.plane[1] = const_cast<uint8_t*>(nv12) + size_t{width_} * height_;
    in.img.i_stride[0] = in.img.i_stride[1] = static_cast<int>(width_);
    in.i_pts = frame_index_++;
    in.i_type = force_keyframe ? X264_TYPE_IDR : X264_TYPE_AUTO;
    x264_nal_t* nals = nullptr;
    int nal_count = 0;
    const int size = x264_encoder_encode(encoder_, &nals, &nal_count, &in, &encoded);
    if (size < 0) return false;
    // With Annex B output the units of one picture lie back to back in one buffer.
    if (size > 0) out->assign(nals[0].p_payload, nals[0].p_payload + size);
    *keyframe = size > 0 && encoded.b_keyframe;
    return true;
  }

  bool SetBitRate(uint32_t bits_per_second) override {
    x264_param_t param;
    x264_encoder_parameters(encoder_, &param);
    SetRate(&param, bits_per_second);
    return x264_encoder_reconfig(encoder_, &param) == 0;
  }

 private:
  x264_t* encoder_;
  uint32_t width_, height_;
  std::vector<uint8_t> nv12_;
  int64_t frame_index_ = 0;
};

}  // namespace

std::unique_ptr<VideoEncoder> CreateX264Encoder(uint32_t width, uint32_t height,
                                                uint32_t frame_rate, uint32_t bit_rate) {
  if (width == 0 || height == 0 || width % 2 || height % 2 || frame_rate == 0) return nullptr;
  x264_param_t param;
  if (x264_param_default_preset(&param, "ultrafast", "zerolatency") < 0) return nullptr;
  param.i_log_level = X264_LOG_NONE;
  param.i_csp = X264_CSP_NV12;
  param.i_width = static_cast<int>(width);
  param.i_height = static_cast<int>(height);
  param.i_fps_num = frame_rate;
  param.i_fps_den = 1;
  param.i_timebase_num = 1;
  param.i_timebase_den = frame_rate;
  param.i_keyint_max = static_cast<int>(4 * frame_rate);
  param.b_repeat_headers = 1;  // SPS and PPS before every keyframe, for clients joining late
  param.b_annexb = 1;
  // Slice threads only: frame threads hold pictures back.
  param.b_sliced_threads = 1;
  param.i_threads =
      static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 1u * kMostSliceThreads));
  param.rc.i_rc_method = X264_RC_ABR;
  SetRate(&param, bit_rate);
  // Limited-range BT.601, which is what our colour conversion produces.
  param.vui.b_fullrange = 0;
  param.vui.i_colmatrix = 6;
  // The fast presets change the profile on their own; Baseline must be asked for last.
  if (x264_param_apply_profile(&param, "baseline") < 0) return nullptr;
  x264_t* encoder = x264_encoder_open(&param);
  if (!encoder) return nullptr;
  return std::make_unique<X264Encoder>(encoder, width, height);
}

}  // namespace netplay
