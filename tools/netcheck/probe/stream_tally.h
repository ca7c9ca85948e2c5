// What a probe joiner received, as it arrived, and the figures drawn from it: pictures per
// second, arrival intervals, how late pictures and the tone of a held button arrive, bytes,
// keyframes, and sound chunks received against made.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "netplay/stream/frame.h"

namespace netcheck {

class StreamTally {
 public:
  // start_ns: when connecting began; warmup_ns: how long after the first picture the lag
  // figures begin; seat: the seat whose tone answers this joiner's button.
  StreamTally(int64_t start_ns, int64_t warmup_ns, int seat);

  // A whole message off the wire (the protocol-speaking reader only).
  void Message(size_t bytes, bool video, bool keyframe);
  void Picture(const netplay::Frame& frame, int64_t now_ns);
  void Sound(const int16_t* samples, uint32_t frame_count, int64_t now_ns);
  void Gone(const std::string& reason, int64_t now_ns);

  // The button: pressed at now_ns; true from the first chunk with the tone after it.
  void Press(int64_t now_ns);
  bool ToneHeard();
  void Release();
  // True while the latest chunk carries this joiner's tone.
  bool ToneOn();
  bool IsGone();

  // "figure NAME VALUE" lines.
  std::vector<std::string> Figures(int64_t end_ns, bool wire_counted);

 private:
  struct Sample {
    int64_t at_ns;
    double ms;
  };

  std::mutex lock_;
  const int64_t start_ns_, warmup_ns_;
  const int seat_;
  uint64_t bytes_ = 0, video_bytes_ = 0, videos_ = 0, keyframes_ = 0, keyframe_bytes_ = 0;
  std::vector<int64_t> arrivals_;
  std::vector<Sample> picture_lag_, sound_lag_;
  uint32_t width_ = 0, height_ = 0;
  uint64_t chunks_ = 0;
  int64_t chunks_made_ = 0;
  int last_chunk_ = -1;
  bool tone_on_ = false;
  int64_t pressed_at_ = 0;
  bool heard_ = false;
  std::string gone_reason_;
  int64_t gone_at_ = 0;
};

}  // namespace netcheck
