/*
 * Gathers what a joiner receives and turns it into lines of figures. Message, Picture and Sound
 * add to the counters and sample lists as data arrives, while Press opens a button timing that
 * Sound closes at the first chunk carrying the seat's tone. One mutex guards the changing state,
 * so these calls and Figures may come from different threads. The times passed in have to come
 * from the same monotonic clock as the picture stamps, or the lags mean nothing. Zero in
 * pressed_at_ or gone_at_ stands for "not set".
 */
#include "tools/netcheck/probe/stream_tally.h"

#include <algorithm>
#include <cstdio>

#include "tools/netcheck/probe/probe_signal.h"

namespace netcheck {
namespace {

constexpr double kNsPerMs = 1e6;

// Takes its own copy because it sorts. The index is share times the count, held to the last
// element: of 100 values, 0.5 picks index 50, and 1.0 would pick 100 but is held to 99, the
// largest. An empty list gives 0.
double Percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<size_t>(share * values.size()))];
}

std::string Line(const std::string& name, double value) {
  char text[160];
  std::snprintf(text, sizeof text, "figure %s %.2f", name.c_str(), value);
  return text;
}

}  // namespace

StreamTally::StreamTally(int64_t start_ns, int64_t warmup_ns, int seat)
    : start_ns_(start_ns), warmup_ns_(warmup_ns), seat_(seat) {}

void StreamTally::Message(size_t bytes, bool video, bool keyframe) {
  std::lock_guard<std::mutex> hold(lock_);
  bytes_ += bytes;
  // Other messages count only towards bytes_, the total behind bytes_per_s.
  if (!video) return;
  ++videos_;
  video_bytes_ += bytes;
  keyframes_ += keyframe;
  if (keyframe) keyframe_bytes_ += bytes;
}

void StreamTally::Picture(const netplay::Frame& frame, int64_t now_ns) {
  // Read before taking the lock, so the other callers don't wait for the pixel work.
  const auto stamp = ReadStamp(frame);
  std::lock_guard<std::mutex> hold(lock_);
  arrivals_.push_back(now_ns);
  width_ = frame.width;
  height_ = frame.height;
  // A picture too small for a stamp still counts as an arrival, but adds no lag sample.
  if (stamp) picture_lag_.push_back({now_ns, StampAge(*stamp, now_ns) / kNsPerMs});
}

void StreamTally::Sound(const int16_t* samples, uint32_t frame_count, int64_t now_ns) {
  const SoundCode code = ReadSoundCode(samples, frame_count);
  std::lock_guard<std::mutex> hold(lock_);
  ++chunks_;
  // Chunk numbers count up by one from the host's side (15 bits): the steps add up to how
  // many were made while this joiner listened.
  chunks_made_ += last_chunk_ < 0 ? 1 : ((code.chunk - last_chunk_) & 0x7FFF);
  // Stored only after the step above has used the previous number. Going from 10 to 13 adds 3 to
  // chunks_made_ but 1 to chunks_, which shows two lost; from 32767 to 0 the mask gives 1.
  last_chunk_ = code.chunk;
  tone_on_ = (code.seats_holding_a >> seat_) & 1;
  // heard_ lets only the first chunk with the tone add a sample for each press; later chunks of
  // the same press are passed over.
  if (tone_on_ && pressed_at_ != 0 && !heard_) {
    heard_ = true;
    sound_lag_.push_back({now_ns, static_cast<double>(now_ns - pressed_at_) / kNsPerMs});
  }
}

void StreamTally::Gone(const std::string& reason, int64_t now_ns) {
  std::lock_guard<std::mutex> hold(lock_);
  gone_reason_ = reason;
  gone_at_ = now_ns;
}

// The tone should be off (ToneOn false) before this is called. If it still sounds from an earlier
// press, the next chunk is taken as the answer and the lag comes out far too short.
void StreamTally::Press(int64_t now_ns) {
  std::lock_guard<std::mutex> hold(lock_);
  pressed_at_ = now_ns;
  heard_ = false;
}

bool StreamTally::ToneHeard() {
  std::lock_guard<std::mutex> hold(lock_);
  return heard_;
}

// Stops the timing but leaves heard_ alone, so ToneHeard keeps its answer until the next Press.
void StreamTally::Release() {
  std::lock_guard<std::mutex> hold(lock_);
  pressed_at_ = 0;
}

bool StreamTally::ToneOn() {
  std::lock_guard<std::mutex> hold(lock_);
  return tone_on_;
}

bool StreamTally::IsGone() {
  std::lock_guard<std::mutex> hold(lock_);
  return gone_at_ != 0;
}

std::vector<std::string> StreamTally::Figures(int64_t end_ns, bool wire_counted) {
  std::lock_guard<std::mutex> hold(lock_);
  std::vector<std::string> out;
  if (gone_at_ != 0) {
    out.push_back("gone " + std::to_string(gone_at_) + " " + gone_reason_);
    // The run ends when the connection went, so the time after it doesn't pull the rates down.
    end_ns = std::min(end_ns, gone_at_);
  }
  const double run_s = static_cast<double>(end_ns - start_ns_) / 1e9;
  out.push_back(Line("pictures", static_cast<double>(arrivals_.size())));
  if (!arrivals_.empty()) {
    // Counted from the first picture, not from start_ns_, so a slow connection doesn't lower the
    // picture rate; it shows in first_picture_ms instead.
    const double shown_s = static_cast<double>(end_ns - arrivals_.front()) / 1e9;
    out.push_back(Line("pictures_per_s", shown_s > 0 ? arrivals_.size() / shown_s : 0));
    out.push_back(Line("first_picture_ms", (arrivals_.front() - start_ns_) / kNsPerMs));
  }
  std::vector<double> intervals;
  for (size_t i = 1; i < arrivals_.size(); ++i) {
    intervals.push_back((arrivals_[i] - arrivals_[i - 1]) / kNsPerMs);
  }
  out.push_back(Line("interval_p50_ms", Percentile(intervals, 0.5)));
  out.push_back(Line("interval_p99_ms", Percentile(intervals, 0.99)));
  out.push_back(Line("interval_max_ms", Percentile(intervals, 1.0)));
  // Lag after the warm-up, over all of it and over its first and last thirds.
  const int64_t from = (arrivals_.empty() ? start_ns_ : arrivals_.front()) + warmup_ns_;
  // With 30 s left after the warm-up a third is 10 s, and a last-third median well above the first
  // means the lag grew during the run. The minimum of 1 keeps the length positive when the run
  // ended within the warm-up.
  const int64_t third = std::max<int64_t>(1, (end_ns - from) / 3);
  auto spread = [&](const std::vector<Sample>& samples, const std::string& name) {
    std::vector<double> all, first, last;
    for (const Sample& s : samples) {
      if (s.at_ns < from) continue;
      all.push_back(s.ms);
      if (s.at_ns < from + third) first.push_back(s.ms);
      if (s.at_ns >= end_ns - third) last.push_back(s.ms);
    }
    out.push_back(Line(name + "_samples", static_cast<double>(all.size())));
    out.push_back(Line(name + "_p50_ms", Percentile(all, 0.5)));
    out.push_back(Line(name + "_p90_ms", Percentile(all, 0.9)));
    out.push_back(Line(name + "_max_ms", Percentile(all, 1.0)));
    out.push_back(Line(name + "_first_third_p50_ms", Percentile(first, 0.5)));
    out.push_back(Line(name + "_last_third_p50_ms", Percentile(last, 0.5)));
  };
  spread(picture_lag_, "picture_lag");
  spread(sound_lag_, "sound_lag");
  out.push_back(Line("chunks", static_cast<double>(chunks_)));
  out.push_back(Line("chunks_made", static_cast<double>(chunks_made_)));
  out.push_back(Line("width", width_));
  out.push_back(Line("height", height_));
  // Without wire counting the byte and keyframe figures are left out instead of being printed as
  // zeros. These rates use the whole run from start_ns_, connecting included.
  if (wire_counted && run_s > 0) {
    out.push_back(Line("bytes_per_s", static_cast<double>(bytes_) / run_s));
    out.push_back(Line("keyframes_per_min", 60.0 * static_cast<double>(keyframes_) / run_s));
    out.push_back(
        Line("picture_bytes",
             videos_ ? static_cast<double>(video_bytes_) / static_cast<double>(videos_) : 0));
    // Pictures between keyframes: the share a fixed rate leaves them shows in their size.
    const uint64_t deltas = videos_ - keyframes_;
    out.push_back(Line(
        "delta_picture_bytes",
        deltas ? static_cast<double>(video_bytes_ - keyframe_bytes_) / static_cast<double>(deltas)
               : 0));
  }
  return out;
}

}  // namespace netcheck
