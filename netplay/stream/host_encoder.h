// The stream host's encoder loop: takes the producer's newest picture without making it wait,
// encodes it on its own thread for each picture stream that someone watches, and hands the
// pictures to the seats.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "netplay/stream/encoder_input.h"
#include "netplay/stream/host_seats.h"
#include "netplay/stream/picture_stream.h"
#include "netplay/stream/video_size_limit.h"

namespace netplay {

class HostEncoder {
 public:
  // *seats and *streams outlive the encoder.
  HostEncoder(HostSeats* seats, PictureStreams* streams) : seats_(*seats), streams_(*streams) {}
  // Stops and joins the encoder thread.
  ~HostEncoder();
  HostEncoder(const HostEncoder&) = delete;
  HostEncoder& operator=(const HostEncoder&) = delete;

  void Start();
  // The producer's thread. Offers one BGRA picture; drops it when it comes before its time or
  // while the encoder is busy.
  void Submit(const uint8_t* pixels, uint32_t width, uint32_t height, size_t stride);

 private:
  void Loop();

  HostSeats& seats_;
  PictureStreams& streams_;  // encoded on the encoder thread only
  std::thread thread_;

  // Taken with no other lock held; no other lock is taken under it.
  std::mutex lock_;
  std::condition_variable wake_;
  bool stop_ = false;
  EncoderInput input_;  // used under the lock
  PictureSize pending_size_;
  std::vector<uint8_t> pending_nv12_;
  bool pending_ = false;
  VideoSizeLimit size_limit_;   // lowered by a rate setter when the link carries less
  int64_t next_video_due_ = 0;  // producer's thread only
};

}  // namespace netplay
