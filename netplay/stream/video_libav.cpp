// The H.264 decoder on libavcodec, one picture out for each picture in.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "netplay/stream/colour_conversion.h"
#include "netplay/stream/video_codecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

namespace netplay {
namespace {

constexpr int kDecoderThreads = 4;

class LibavDecoder final : public VideoDecoder {
 public:
  LibavDecoder(AVCodecContext* context, AVPacket* packet, AVFrame* picture)
      : context_(context), packet_(packet), picture_(picture) {}
  ~LibavDecoder() override {
    av_frame_free(&picture_);
    av_packet_free(&packet_);
    avcodec_free_context(&context_);
  }

  bool Decode(const uint8_t* data, size_t size, uint32_t max_width, uint32_t max_height,
              Frame* out) override {
    // libavcodec takes an empty packet as the end of the stream and would accept no more input
    // after it. The upper bound keeps the padded size, and the cast to int below, in range.
    if (size == 0 || size > INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE) return false;
    // The parser reads a little past the end; the padding must be there and zero.
    input_.assign(data, data + size);
    input_.resize(size + AV_INPUT_BUFFER_PADDING_SIZE, 0);
    // The packet only borrows input_, which stays as it is until the next Decode; its size leaves
    // the padding out.
    packet_->data = input_.data();
    packet_->size = static_cast<int>(size);
    if (avcodec_send_packet(context_, packet_) < 0) return false;
    bool produced = false;
    // Takes pictures until the decoder asks for more input. Should several come out, each
    // overwrites *out and the last one stays. EAGAIN straight away leaves produced false: the
    // bytes were accepted but gave no picture.
    for (;;) {
      const int result = avcodec_receive_frame(context_, picture_);
      if (result == AVERROR(EAGAIN)) break;
      if (result < 0) return false;
      produced = Convert(max_width, max_height, out);
      av_frame_unref(picture_);
      if (!produced) return false;
    }
    return produced;
  }

 private:
  bool Convert(uint32_t max_width, uint32_t max_height, Frame* out) {
    Yuv420View view;
    view.y = picture_->data[0];
    view.y_stride = static_cast<size_t>(picture_->linesize[0]);
    view.u = picture_->data[1];
    view.uv_stride = static_cast<size_t>(picture_->linesize[1]);
    switch (picture_->format) {
      case AV_PIX_FMT_YUV420P:
      case AV_PIX_FMT_YUVJ420P:
        view.v = picture_->data[2];
        view.chroma_step = 1;
        break;
      case AV_PIX_FMT_NV12:
        // NV12 interleaves the chroma as U V U V, so V starts one byte after U and both advance by
        // two.
        view.v = picture_->data[1] + 1;
        view.chroma_step = 2;
        break;
      default:
        return false;
    }
    // A negative line size would have become a huge size_t in the strides above, so it is turned
    // down before the view is used.
    if (picture_->width <= 0 || picture_->height <= 0 || picture_->linesize[0] <= 0 ||
        picture_->linesize[1] <= 0) {
      return false;
    }
    // Cuts, never scales: a 1920 x 1080 picture with a 1280 x 720 maximum gives its top-left 1280
    // x 720, in 1280 * 720 * 4 = 3686400 bytes.
    out->width = std::min(static_cast<uint32_t>(picture_->width), max_width);
    out->height = std::min(static_cast<uint32_t>(picture_->height), max_height);
    out->pixels.resize(size_t{out->width} * out->height * 4);
    if (out->width && out->height) Yuv420ToBgra(view, out->width, out->height, out->pixels.data());
    return true;
  }

  AVCodecContext* context_;
  AVPacket* packet_;
  AVFrame* picture_;
  std::vector<uint8_t> input_;
};

}  // namespace

std::unique_ptr<VideoDecoder> CreateLibavDecoder() {
  // The log level belongs to the whole process, so it is set once however many decoders are made.
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return nullptr;
  AVCodecContext* context = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* picture = av_frame_alloc();
  if (context && packet && picture) {
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // Slice threads keep one picture out per picture in; frame threads would delay it.
    context->thread_type = FF_THREAD_SLICE;
    context->thread_count = kDecoderThreads;
    if (avcodec_open2(context, codec, nullptr) == 0) {
      return std::make_unique<LibavDecoder>(context, packet, picture);
    }
  }
  // Reached when an allocation or the opening failed. The free functions accept null, so whatever
  // was allocated is released; on success the decoder owns all three.
  av_frame_free(&picture);
  av_packet_free(&packet);
  avcodec_free_context(&context);
  return nullptr;
}

}  // namespace netplay
